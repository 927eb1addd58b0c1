// Movie decoders come from the decoder module, loaded when the first movie plays.
#include "FILE/CModule.h"
#include "VIDEO/IMovieDecoder.h"

namespace velmora {

std::unique_ptr<IMovieDecoder> CreateMovieDecoder(std::string& failure)
{
    static CModule module(VELMORA_MOVIE_MODULE, kMovieDecoderFactory);
    return module.Create<IMovieDecoder>(failure);
}

}  // namespace velmora
