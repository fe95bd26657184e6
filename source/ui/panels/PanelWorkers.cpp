#include "ui/panels/PanelWorkers.h"

#include "platform/net/DiscoveryCancellation.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>

namespace korvalin
{

namespace
{
    class ShutdownGuard;

    struct WorkerState
    {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        bool shuttingDown = false;
        ShutdownGuard* guard = nullptr;
        CancelSignal shutdownSignal;
    };

    // Never destroyed: a worker may still touch it while static objects are being destroyed.
    WorkerState& state()
    {
        static auto* s = new WorkerState();
        return *s;
    }

    /** Deleted by the framework's shutdown, before the message loop goes: closes posting and waits for
        the running workers. */
    class ShutdownGuard : public juce::DeletedAtShutdown
    {
    public:
        ShutdownGuard()
        {
            state().guard = this;
            state().shuttingDown = false;
            state().shutdownSignal.reset();
            DiscoveryCancellation::allowAgain();
        }

        ~ShutdownGuard() override
        {
            auto& s = state();
            std::unique_lock<std::mutex> lock (s.mutex);
            s.shuttingDown = true;
            s.guard = nullptr;
            s.changed.notify_all();

            // A bridge search listens for seconds and a bridge request may wait as long for a silent bridge,
            // and their results can no longer be posted: they end at once, so that closing is not held up.
            DiscoveryCancellation::cancelAll();
            s.shutdownSignal.cancel();

            s.changed.wait (lock, [&s] { return s.running == 0; });
        }
    };

    void finishWorker()
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);
        --s.running;
        s.changed.notify_all();
    }
}

bool PanelWorkers::launch (std::function<void()> job)
{
    auto& s = state();

    {
        const std::lock_guard<std::mutex> lock (s.mutex);

        if (s.guard == nullptr)
            new ShutdownGuard();

        ++s.running;
    }

    // A launched thread deletes itself when it ends, and the framework's start call still unlocks a mutex
    // of that thread object after the thread is running: the job waits until the start call is over.
    auto launched = std::make_shared<juce::WaitableEvent> (true);

    const bool started = juce::Thread::launch ([job = std::move (job), launched]() mutable
    {
        launched->wait();
        job();
        job = nullptr;   // what it holds is released before shutdown may go on
        finishWorker();
    });

    launched->signal();

    if (! started)
        finishWorker();

    return started;
}

void PanelWorkers::post (std::function<void()> call)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);

    // Under the lock, so the message loop cannot be torn down between the test and the post.
    if (! s.shuttingDown)
        juce::MessageManager::callAsync (std::move (call));
}

bool PanelWorkers::pause (int milliseconds)
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    return ! s.changed.wait_for (lock, std::chrono::milliseconds (milliseconds), [&s] { return s.shuttingDown; });
}

bool PanelWorkers::isShuttingDown()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);
    return s.shuttingDown;
}

const CancelSignal& PanelWorkers::getShutdownSignal()
{
    return state().shutdownSignal;
}

} // namespace korvalin
