// Opus decoders come from the Opus module, loaded when the first Opus file is opened.
#include "FILE/CModule.h"
#include "SOUND/IOpusDecoder.h"

namespace velmora {

std::unique_ptr<IOpusDecoder> CreateOpusDecoder(std::string& failure)
{
    static CModule module(VELMORA_OPUS_MODULE, kOpusDecoderFactory);
    auto* create = module.ResolveAs<OpusDecoderFactory>();
    if (!create) {
        failure = module.TakeFailure();
        return nullptr;
    }
    std::unique_ptr<IOpusDecoder> decoder;
    create(&decoder);
    return decoder;
}

}  // namespace velmora
