// Game saves of a large state: save with fsync (target 12 ms), load and rebuild of the tree and
// pages (target 100 ms to the first frame, image decoding excluded), and "saveg.dat" with
// 300,000 read blocks written and read (target 50 ms each). Rollback of that state: a snapshot
// at a click wait (target 2 ms CPU), one step back to the first frame (16 ms), 100 snapshots
// (32 MiB), and 10,000 click waits past the step limit without growing.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/LayerTags.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "TEXT/CMessageLayers.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A 4 x 4 image: decoding it is nothing next to the rest, and the cache keeps it after the first.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e, 0x7e, 0x00, 0x00, 0x00,
    0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x91, 0x62, 0xf4, 0x1f, 0x19, 0x33, 0x90, 0x2e, 0x00,
    0x00, 0x02, 0x97, 0x25, 0xd1, 0x63, 0x61, 0xc0, 0x4b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
    0x42, 0x60, 0x82};

// The engine's scene, message layers, interpreter and save data, in a game folder of their own.
struct Engine {
    Engine()
    {
        folder = fs::temp_directory_path() / ("velmora-bench-save-" + std::to_string(getpid()));
        fs::create_directories(folder / "saves");
        std::ofstream(folder / "main.iet") << "[&linetag allow=0]\n[stop]\n";
        std::ofstream(folder / "img.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        SetCurrentFolder(folder.string());
        SetSaveFolder((folder / "saves").string());
        ScriptStart start;
        start.encoding = kEncodingUtf8;
        scene = std::make_unique<CMainScreen>(files, tweens, 256u << 20);
        script = std::make_unique<CMainScript>(files, start);
        layerTags = AttachScene(*script, *scene);
        text = AttachMessageLayers(*script, *scene, files);
        save = std::make_unique<CSaveData>(*script);
        save->SetRecordOwners({text.get(), scene.get(), nullptr});
        script->SetSaveData(*save);
        script->Init();
    }
    ~Engine()
    {
        script.reset();
        scene.reset();
        tweens.Clear();
        fs::remove_all(folder);
    }

    // Runs a tag straight through the interpreter without any script text to parse. If a key is
    // given twice, the later value wins.
    void Tag(const std::string& name, std::initializer_list<std::pair<const char*, std::string>> attributes)
    {
        CScriptBlock block(CScriptBlock::kTag, 1, name);
        for (const auto& [key, value] : attributes)
            block.attributes[key] = value;
        script->Execute(block, false);
    }

    // 200 layers of 10 history tags each, 3 pages of 100 lines of text (each kept by its id and
    // source, as the interpreter keeps the lines it runs), 5,000 variables.
    void BuildLargeState()
    {
        for (int i = 0; i < 200; ++i) {
            const std::string id = "stage.l" + std::to_string(i);
            Tag("lyc", {{"id", id}, {"file", "img"}});
            for (int k = 0; k < 9; ++k)
                Tag("lyprop", {{"id", id}, {"left", std::to_string(i + k)}, {"alpha", std::to_string(100 + k)}});
        }
        Tag("flip", {});
        for (const char* layer : {"m1", "m2", "m3"}) {
            Tag("chgmsg", {{"id", layer}});
            Tag("font", {{"width", "4000"}, {"height", "4000"}, {"size", "8"}});
            for (int i = 0; i < 99; ++i) {
                CScriptBlock line(CScriptBlock::kText, 1, std::string());
                line.attributes[kKeptLineId] = "main.iet:" + std::string(layer) + ":" + std::to_string(i);
                line.attributes[kKeptLineSource] = "[ruby text=て]t[/ruby]ext" + std::to_string(i);
                script->Execute(line, false);
            }
            Tag("/chgmsg", {});
        }
        for (int i = 0; i < 5000; ++i)
            script->GetVariables().SetString("f.v" + std::to_string(i), "value " + std::to_string(i));
    }

    fs::path folder;
    CTweenRegistry tweens;
    CFileFactory files;
    std::unique_ptr<CMainScreen> scene;
    std::unique_ptr<CMessageLayers> text;  // outlives the interpreter and the save data
    std::unique_ptr<CMainScript> script;
    std::unique_ptr<CLayerTags> layerTags;
    std::unique_ptr<CSaveData> save;
};

void BM_SaveLargeGameWithFsync(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    for (auto _ : state) {
        // SaveGame returns true on failure. Every iteration writes the same state under the same
        // name, so the file is replaced and does not add up.
        if (engine.save->SaveGame("bench.dat", true))
            state.SkipWithError("the save was not written");
    }
    // Size of the last save, read from the folder that the constructor set as SaveDataPath.
    state.counters["bytes"] = static_cast<double>(fs::file_size(engine.folder / "saves/bench.dat"));
}
BENCHMARK(BM_SaveLargeGameWithFsync)->Unit(benchmark::kMillisecond);

// The whole restore: decoding, re-initialisation, the replay that rebuilds 200 layers and
// three pages, and the scene's first update pass.
void BM_LoadLargeGame(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    // The file is written once, outside the timed loop; only loading it and the update are
    // measured.
    engine.save->SaveGame("bench.dat", true);
    for (auto _ : state) {
        // LoadFile returns true on failure. The first pass loads over the state just built, later
        // ones over the result of the load before.
        if (engine.save->LoadFile("bench.dat", kSaveGame))
            state.SkipWithError("the save was not loaded");
        engine.scene->Update();
    }
}
BENCHMARK(BM_LoadLargeGame)->Unit(benchmark::kMillisecond);

// 300 files with 1000 blocks each give 300,000 entries. The numbers are the even ones from 0 to
// 1998, so no two are neighbours and the set holds no consecutive runs.
std::map<std::string, std::set<uint32_t>> ReadBlocks()
{
    std::map<std::string, std::set<uint32_t>> table;
    for (int file = 0; file < 300; ++file) {
        std::set<uint32_t>& blocks = table["scenario" + std::to_string(file) + ".iet"];
        for (uint32_t i = 0; i < 1000; ++i)
            blocks.insert(i * 2);
    }
    return table;
}

void BM_WriteGlobalFile300kBlocks(benchmark::State& state)
{
    // BuildLargeState is not called here, so the read blocks make up the bulk of the data.
    Engine engine;
    engine.script->SetReadBlocks(ReadBlocks());
    for (auto _ : state)
        engine.save->SaveGlobal();
}
BENCHMARK(BM_WriteGlobalFile300kBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadGlobalFile300kBlocks(benchmark::State& state)
{
    Engine engine;
    engine.script->SetReadBlocks(ReadBlocks());
    // Writes the "saveg.dat" that the loop reads; without this call the new folder would hold no
    // such file.
    engine.save->SaveGlobal();
    for (auto _ : state) {
        if (engine.save->LoadFile("saveg.dat", kSaveGlobal))
            state.SkipWithError("saveg.dat was not read");
    }
}
BENCHMARK(BM_ReadGlobalFile300kBlocks)->Unit(benchmark::kMillisecond);


// The process's resident memory in bytes.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A click wait begins and ends: the interpreter takes the snapshot as it enters the wait. Each
// wait stands at another block than the one before (the same wait again would be the same step).
void ClickWait(Engine& engine)
{
    uint32_t& index = engine.script->GetCaret().index;
    index = index == 0 ? 1 : 0;
    engine.script->SetState(CMainScript::CLICK);
    engine.script->SetState(CMainScript::RUN);
}

void BM_RollbackSnapshotAtAClickWait(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    engine.save->GetRollback().SetOn(true);
    int step = 0;
    for (auto _ : state) {
        // Each wait differs from the one before, as a played page does.
        engine.script->GetVariables().SetString("f.step", std::to_string(++step));
        ClickWait(engine);
    }
    state.counters["snapshot_bytes"] = static_cast<double>(engine.save->Snapshot().size());
}
BENCHMARK(BM_RollbackSnapshotAtAClickWait)->Unit(benchmark::kMillisecond);

// One step back: the restore and the scene's first update pass (the drawing is not counted).
void BM_RollbackOneStepBack(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    engine.save->GetRollback().SetOn(true);
    ClickWait(engine);
    engine.script->GetVariables().SetString("f.step", "1");
    ClickWait(engine);
    for (auto _ : state) {
        if (engine.save->RollBack()) {
            state.SkipWithError("no step back");
            break;
        }
        engine.scene->Update();
        state.PauseTiming();
        engine.save->RollForward();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RollbackOneStepBack)->Unit(benchmark::kMillisecond);

// 100 snapshots, each of a state that differs a little from the one before.
void BM_RollbackHundredSnapshots(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    CRollbackHistory& history = engine.save->GetRollback();
    for (auto _ : state) {
        history.SetOn(false);
        history.SetOn(true);
        history.SetLimit(99);
        for (int i = 0; i < 100; ++i) {
            engine.script->GetVariables().SetString("f.v" + std::to_string(i), "changed");
            ClickWait(engine);
        }
    }
    state.counters["MiB"] = static_cast<double>(history.GetBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RollbackHundredSnapshots)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 click waits with the default limit of 100 steps: the resident memory after the first
// 1,000 waits and after all of them.
void BM_RollbackTenThousandClickWaits(benchmark::State& state)
{
    Engine engine;
    engine.BuildLargeState();
    engine.save->GetRollback().SetOn(true);
    double early = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            engine.script->GetVariables().SetString("f.step", std::to_string(i));
            ClickWait(engine);
            if (i == 999)
                early = ResidentBytes();
        }
    }
    state.counters["rss_MiB_at_1000"] = early / (1024.0 * 1024.0);
    state.counters["rss_MiB_at_10000"] = ResidentBytes() / (1024.0 * 1024.0);
    state.counters["history_MiB"] = static_cast<double>(engine.save->GetRollback().GetBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RollbackTenThousandClickWaits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora
