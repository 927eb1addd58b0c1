// Movie decoders come from the decoder module, loaded when the first movie plays.
#include "FILE/CModule.h"
#include "VIDEO/IMovieDecoder.h"

namespace velmora {

std::unique_ptr<IMovieDecoder> CreateMovieDecoder(std::string& failure)
{
    static CModule module(VELMORA_MOVIE_MODULE, kMovieDecoderFactory);
    auto* create = module.ResolveAs<MovieDecoderFactory>();
    if (!create) {
        failure = module.TakeFailure();
        return nullptr;
    }
    std::unique_ptr<IMovieDecoder> decoder;
    create(&decoder);
    return decoder;
}

}  // namespace velmora
