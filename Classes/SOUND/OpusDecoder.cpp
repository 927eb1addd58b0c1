// Opus decoders come from the Opus module, loaded when the first Opus file is opened.
#include "FILE/CModule.h"
#include "SOUND/IOpusDecoder.h"

namespace velmora {

std::unique_ptr<IOpusDecoder> CreateOpusDecoder(std::string& failure)
{
    static CModule module(VELMORA_OPUS_MODULE, kOpusDecoderFactory);
    return module.Create<IOpusDecoder>(failure);
}

}  // namespace velmora
