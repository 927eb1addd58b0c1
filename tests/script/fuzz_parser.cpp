// Fuzzes the scenario parser: any bytes, in each encoding, with and without tag rules; a parse
// in pieces must give what a parse at once gives.
#include "CONFIG/CIni.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CTagTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    static const std::shared_ptr<const CIni> rules = [] {
        auto ini = std::make_shared<CIni>();
        ini->Parse("[bg]\n0=file\n1=time\n[p]\n0=a\n1=b\n2=c\n");
        return ini;
    }();
    // Rows that require attributes, as the engine's do (the parser looks every tag up).
    static const CTagTable& tags = [] () -> const CTagTable& {
        static CTagTable table;
        auto none = [](CMainScript&, const CScriptBlock&, bool) { return false; };
        table.Register("lyc", none, {"", {{"id", nullptr, kRequired}, {"file", nullptr, kRequired}}, "FUZZ"});
        table.Register("bg", none, {"", {{"file", nullptr, kRequired}}, "FUZZ"});
        table.Register("t", none, {"", {{"a", nullptr, kRequired}}, "FUZZ"});
        return table;
    }();
    if (size == 0)
        return 0;
    // The first byte picks the encoding and whether tag.ini exists.
    const auto kind = static_cast<EncodingKind>(data[0] % 3);
    bool withRules = (data[0] & 4) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CKelParser parser(withRules ? rules : nullptr);
    parser.SetEncodingKind(kind);
    parser.SetTags(&tags);
    parser.Parse(text);
    for (const CScriptBlock& block : parser.GetBlocks()) {
        if (block.type < CScriptBlock::kText || block.type > CScriptBlock::kError || block.line < 1)
            __builtin_trap();
    }
    if (parser.GetLine() != 0)
        __builtin_trap();

    // The same text in pieces of 1 to 32 bytes (the pieces end between tokens).
    CKelParser pieces(withRules ? rules : nullptr);
    pieces.SetEncodingKind(kind);
    pieces.SetTags(&tags);
    pieces.BeginParse(text.c_str(), std::strlen(text.c_str()));
    const size_t piece = 1 + (data[0] >> 3);
    while (!pieces.ContinueParse(piece)) {
    }
    if (pieces.GetBlocks() != parser.GetBlocks() || pieces.GetLine() != 0)
        __builtin_trap();
    return 0;
}
