// Fuzz target: restores a headless interpreter from arbitrary bytes after a valid game-save
// header, then lets it run a few frames. Nothing may crash, hang or read out of bounds, and a
// restored game must still be one the interpreter can run, positioned only in the game's own
// scripts (never in the save folder, another folder or a save file), and a position found again
// by its anchor inside its file. Bytes that start with 'G' are the rest of a "saveg.dat" instead,
// whose read marks, carried over to the game's files, must stay inside them.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SAVE/SaveTags.h"
#include "SCRIPT/CMainScript.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace velmora;

// A game of two files in a fresh folder, made the current one: the carets a save names point
// into these (or into nothing).
struct Game {
    Game()
    {
        // In memory where there is such a folder: every save is flushed to disk.
        char shm[] = "/dev/shm/velmora-fuzz-XXXXXX";
        char tmp[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        root = made ? made : mkdtemp(tmp) ? tmp : "";
        ownsRoot = !root.empty();
        if (!ownsRoot)
            root = "/tmp";
        Write("main.iet", "[var name=f.a data=1]text@\n[call file=sub.iet label=s]\n[save file=out.dat]\n[stop]\n");
        Write("sub.iet", "*s\n[var name=f.b data=$f.a]\n[return]\n");
        Write("macro.iet", "*keep\n[var name=f.k data=$p]\n[return]\n");
        // libFuzzer reads its corpus relative to where it started: the game's folder is current
        // only while the game runs.
        const std::string previous = GetCurrentFolder();
        SetCurrentFolder(root);
        SetSaveFolder(root + "/saves");
        CreateFolder(root + "/saves");
        script = std::make_unique<CMainScript>(files);
        save = std::make_unique<CSaveData>(*script);
        tags = std::make_unique<CSaveTags>(*script, *save);
        script->SetSaveData(*save);
        tags->RegisterTags(script->GetTags());
        script->Init();
        SetCurrentFolder(previous);
    }
    // Every run of the seeds in the tests makes a folder: it goes with the process.
    ~Game()
    {
        tags.reset();
        save.reset();
        script.reset();
        std::error_code error;
        if (ownsRoot)
            std::filesystem::remove_all(root, error);
    }
    void Write(const std::string& name, const std::string& text) const
    {
        if (std::FILE* file = std::fopen((root + "/" + name).c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }

    std::string root;
    bool ownsRoot = false;  // a folder of its own, not the shared fallback
    CFileFactory files;
    std::unique_ptr<CMainScript> script;
    std::unique_ptr<CSaveData> save;
    std::unique_ptr<CSaveTags> tags;
};

}  // namespace

// The read marks of the files the game has entered (the caret's and its callers') stand on
// their blocks; the others' are carried over when the game first enters them.
void CheckReadMarks(Game& game)
{
    std::vector<std::string> files{game.script->GetCaret().file};
    for (const CMainScript::CCaret& call : game.script->GetCallStack())
        files.push_back(call.file);
    for (const std::string& file : files) {
        auto marks = game.script->GetReadBlocks().find(file);
        const CScriptCache::Blocks* blocks = game.script->GetScripts().FindBlocks(file);
        if (blocks && marks != game.script->GetReadBlocks().end() && !marks->second.empty() &&
            *marks->second.rbegin() >= blocks->size())
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game game;
    const std::string previous = GetCurrentFolder();
    SetCurrentFolder(game.root);
    if (size > 0 && data[0] == 'G') {
        game.Write("saves/saveg.dat", WrapSaveFile(kSaveGlobal, std::string(reinterpret_cast<const char*>(data) + 1,
                                                                             size - 1)));
        // Init reads it and starts main.iet: entering the file carries its marks over.
        game.script->Init();
        for (uint32_t frame = 0; frame < 3; ++frame)
            game.script->Step(1000 + frame * 17);
        CheckReadMarks(game);
        // The file and the copies a damaged one leaves beside it.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(game.root + "/saves", error)) {
            if (entry.path().filename().string().compare(0, 9, "saveg.dat") == 0)
                std::filesystem::remove(entry.path(), error);
        }
        SetCurrentFolder(previous);
        return 0;
    }
    std::string bytes = WrapSaveFile(kSaveGame, std::string(reinterpret_cast<const char*>(data), size));
    game.Write("saves/fuzz.dat", bytes);
    if (!game.save->LoadFile("fuzz.dat", kSaveGame)) {
        // Letter case, "." and empty components and the extension aside.
        auto ours = [](const std::string& name) {
            std::string file, part;
            for (size_t i = 0; i <= name.size(); ++i) {
                const char c = i < name.size() ? name[i] : '/';
                if (c != '/' && c != '\\') {
                    part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    continue;
                }
                if (!part.empty() && part != ".")
                    file += (file.empty() ? "" : "/") + part;
                part.clear();
            }
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".iet") == 0)
                file.resize(file.size() - 4);
            return file == "main" || file == "sub" || file == "macro";
        };
        if (!ours(game.script->GetCaret().file))
            std::abort();
        for (const CMainScript::CCaret& call : game.script->GetCallStack()) {
            if (!ours(call.file))
                std::abort();
        }
        // A position found again is inside its file (one without an anchor stays as saved).
        const CMainScript::CCaret& caret = game.script->GetCaret();
        const CScriptCache::Blocks* blocks = game.script->GetScripts().FindBlocks(caret.file);
        if (caret.anchor.set && (!blocks || caret.index > blocks->size()))
            std::abort();
        for (uint32_t frame = 0; frame < 3; ++frame)
            game.script->Step(1000 + frame * 17);
        if (game.script->GetState() == CMainScript::FROZEN)
            std::abort();  // a restored game must be able to go on
    }
    SetCurrentFolder(previous);
    return 0;
}
