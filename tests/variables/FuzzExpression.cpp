// libFuzzer target: any text evaluates or fails, in both encodings, and the store stays usable.
#include "VARIABLES/CKelVariables.h"

#include "BASE/Encoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using velmora::CKelVariables;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the encoding and whether a macro scope is active.
    const velmora::EncodingKind kind = size > 0 && (data[0] & 1) ? velmora::kEncodingUtf8 : velmora::kEncodingShiftJis;
    CKelVariables store(kind);
    store.SetInt("i", 3);
    store.SetString("f.s", "abc");
    if (size > 0 && (data[0] & 2)) {
        store.PushScope();
        store.InnermostScope()->SetString("p", "1");
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    store.Dereference(text);
    store.IsTrue(text);
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    // Evaluate the text level by level, as far as it goes.
    while (cursor < end) {
        const char* before = cursor;
        store.Evaluate(cursor, end);
        store.FreeTemporaries();
        if (cursor <= before || cursor > end)
            __builtin_trap();
    }
    if (store.Dereference("1+1") != "2")
        __builtin_trap();
    return 0;
}
