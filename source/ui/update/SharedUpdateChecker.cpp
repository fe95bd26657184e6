/*
 * Keeps one update checker for the whole process, made on first use by either function. Both
 * return the same object, but only startCheckOnce starts a check.
 */
#include "ui/update/SharedUpdateChecker.h"

#include "ui/update/UpdateService.h"

#include <juce_events/juce_events.h>

namespace korvalin
{

namespace
{
    /** Deleted by the framework's shutdown, before the module's code may go away. */
    class CheckerHolder : public juce::DeletedAtShutdown
    {
    public:
        CheckerHolder()
            : checker (UpdateService::getEffectiveBaseUrl(), UpdateService::downloadPageUrl, UpdateService::programVersion)
        {
        }

        ~CheckerHolder() override { clearSingletonInstance(); }

        UpdateChecker checker;
        bool checkStarted = false;

        // Creation takes no lock, so first use has to stay on one thread.
        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL_INLINE (CheckerHolder)
    };
}

UpdateChecker& SharedUpdateChecker::get()
{
    return CheckerHolder::getInstance()->checker;
}

UpdateChecker& SharedUpdateChecker::startCheckOnce()
{
    auto& holder = *CheckerHolder::getInstance();

    if (! holder.checkStarted)
    {
        // Never reset, so a check that fails is not repeated by later calls.
        holder.checkStarted = true;
        holder.checker.checkForUpdateAsync();
    }

    return holder.checker;
}

} // namespace korvalin
