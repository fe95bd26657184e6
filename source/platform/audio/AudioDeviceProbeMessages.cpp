#include "platform/audio/AudioDeviceProbeMessages.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <initializer_list>

namespace korvalin
{

namespace
{
    void ignoreSoundLibraryMessage (const char*, int, const char*, int, const char*, ...) {}
    void ignoreJackMessage (const char*) {}

    using JackMessageSetter = void (*) (void (*) (const char*));

    // The JACK client library is loaded here, when it is installed, so that the copy the sound library's
    // JACK device loads later is this one, with its messages already off; the handle stays open.
    void silenceJackMessages() noexcept
    {
        auto* jack = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);

        if (jack == nullptr)
            return;

        for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* setter = reinterpret_cast<JackMessageSetter> (dlsym (jack, name)))
                setter (ignoreJackMessage);
    }
}

void silenceAudioDeviceProbeMessages() noexcept
{
    snd_lib_error_set_handler (ignoreSoundLibraryMessage);
    silenceJackMessages();
}

} // namespace korvalin
