// Speech clients come from the speech module, loaded the first time self-voicing speaks.
#include "FILE/CModule.h"
#include "SCRIPT/ISpeechService.h"

namespace velmora {

std::unique_ptr<ISpeechService> CreateSpeechService(std::string& failure)
{
    static CModule module(VELMORA_SPEECH_MODULE, kSpeechServiceFactory);
    return module.Create<ISpeechService>(failure);
}

}  // namespace velmora
