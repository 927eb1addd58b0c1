// The process-wide OpenAL device and context: the default output, or a loopback for captures.
#include "SOUND/OpenAL/CAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace velmora {

namespace {

// Keeps one device and its context in a function-local static that the CAlDevice methods share.
// Open and OpenLoopback each obtain a device and hand it to MakeContext, which either completes
// the record or closes the device and clears it. A non-null device therefore means a usable
// context, and that is what IsOpen tests.
struct Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool directChannels = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

Device& Instance()
{
    static Device device;
    return device;
}

bool MakeContext(Device& d, const ALCint* attributes, std::string& failure)
{
    d.context = alcCreateContext(d.device, attributes);
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        failure = "OpenAL: no context on the audio device";
        if (d.context)
            alcDestroyContext(d.context);
        alcCloseDevice(d.device);
        // Back to the empty state, so IsOpen reads false and a later Open can try again.
        d = Device();
        return true;
    }
    // Asked only now because alIsExtensionPresent answers for the current context.
    d.directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    return false;
}

}  // namespace

bool CAlDevice::Open(std::string& failure)
{
    Device& d = Instance();
    // An open loopback counts too, so a later request for the default output keeps the loopback in
    // use.
    if (d.device)
        return false;
    d.device = alcOpenDevice(nullptr);
    if (!d.device) {
        failure = "OpenAL: no audio device";
        return true;
    }
    return MakeContext(d, nullptr, failure);
}

bool CAlDevice::OpenLoopback(std::string& failure)
{
    Device& d = Instance();
    // An open loopback is reused, but the default output cannot be turned into one: the comma
    // expression stores the reason and yields true.
    if (d.device)
        return d.loopback ? false : (failure = "OpenAL: a device is open already", true);
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        failure = "OpenAL: no loopback device";
        return true;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render || !(d.device = open(nullptr))) {
        failure = "OpenAL: no loopback device";
        return true;
    }
    // No HRTF and no limiter: the mix is the plain sum of the sources.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(kLoopbackRate), ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    if (MakeContext(d, attributes, failure))
        return true;
    // Set after MakeContext, which wipes the whole record when it fails.
    d.loopback = true;
    d.render = render;
    return false;
}

void CAlDevice::Render(float* out, uint32_t frames)
{
    Device& d = Instance();
    // Without a loopback the call returns and leaves `out` unwritten.
    if (d.loopback && d.render && frames > 0)
        d.render(d.device, out, static_cast<ALCsizei>(frames));
}

bool CAlDevice::IsOpen() { return Instance().device != nullptr; }

bool CAlDevice::HasDirectChannels() { return Instance().directChannels; }

void CAlDevice::Close()
{
    Device& d = Instance();
    if (!d.device)
        return;
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d = Device();
}

}  // namespace velmora
