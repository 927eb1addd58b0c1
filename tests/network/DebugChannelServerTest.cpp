// A debug channel server written with the system's shared memory and semaphores alone, as an
// outside tool would write one from docs/debug-channel.md, taking a game's log lines.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

// The three objects of channel `name`, made the way the page says a server makes them.
class CRawServer {
public:
    CRawServer(const std::string& name, uint32_t size)
        : m_map("/" + name + "_map"), m_server("/" + name + "_server"), m_client("/" + name + "_client"), m_size(size)
    {
        Unlink();
        m_fd = ::shm_open(m_map.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (m_fd < 0 || ::ftruncate(m_fd, size) != 0)
            return;
        m_serverSignal = ::sem_open(m_server.c_str(), O_CREAT | O_EXCL, 0600, 0);
        m_clientSignal = ::sem_open(m_client.c_str(), O_CREAT | O_EXCL, 0600, 0);
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (block != MAP_FAILED)
            m_block = static_cast<unsigned char*>(block);
    }
    ~CRawServer()
    {
        if (m_block)
            ::munmap(m_block, m_size);
        if (m_serverSignal != SEM_FAILED)
            ::sem_close(m_serverSignal);
        if (m_clientSignal != SEM_FAILED)
            ::sem_close(m_clientSignal);
        if (m_fd >= 0)
            ::close(m_fd);
        Unlink();
    }

    bool Valid() const { return m_block && m_serverSignal != SEM_FAILED && m_clientSignal != SEM_FAILED; }

    // Takes a waiting message, answers it with nothing; false when none was waiting.
    bool Poll()
    {
        if (::sem_trywait(m_serverSignal) != 0)
            return false;
        const uint32_t length = static_cast<uint32_t>(m_block[0]) | static_cast<uint32_t>(m_block[1]) << 8 |
                                static_cast<uint32_t>(m_block[2]) << 16 | static_cast<uint32_t>(m_block[3]) << 24;
        if (length <= m_size - 4)
            messages.emplace_back(reinterpret_cast<const char*>(m_block + 4), length);
        m_block[0] = m_block[1] = m_block[2] = m_block[3] = 0;
        ::sem_post(m_clientSignal);
        return true;
    }

    std::vector<std::string> messages;

private:
    void Unlink() const
    {
        ::shm_unlink(m_map.c_str());
        ::sem_unlink(m_server.c_str());
        ::sem_unlink(m_client.c_str());
    }

    const std::string m_map, m_server, m_client;
    const uint32_t m_size;
    int m_fd = -1;
    sem_t* m_serverSignal = SEM_FAILED;
    sem_t* m_clientSignal = SEM_FAILED;
    unsigned char* m_block = nullptr;
};

// Lines of three frames, one message each, every one answered before the next is written.
TEST(DebugChannelServer, AServerMadeFromTheDocumentedNamesAndLayoutGetsEveryFramesLines)
{
    TempDir game, work;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    // The wait lets the engine's once-a-second retry find the channel; level 0 keeps the trace out.
    game.Write("main.iet", "[debug mode=2 level=0]\n[wait time=1500]\n[debugprint data=one]\n[wait time=100]\n"
                           "[debugprint data=two]\n[wait time=100]\n[debugprint data=three]\n[wait time=500]\n[exit]\n");
    const std::string name = "velmora_test_raw_" + std::to_string(::getpid());
    CRawServer server(name, 4096);
    ASSERT_TRUE(server.Valid());

    std::atomic<bool> done{false};
    ProcessResult run;
    std::thread engine([&] {
        run = RunProcess(VELMORA_EXECUTABLE, {game.Path(), "-frames", "1200", "-savedir", work / "save",
                                              "-debugchannel", name, "-headless"},
                         {"XDG_DATA_HOME=" + work.Path()});
        done = true;
    });
    while (!done) {
        if (!server.Poll())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.messages, (std::vector<std::string>{std::string("main.iet(3): debugprint one\n", 29),
                                                          std::string("main.iet(5): debugprint two\n", 29),
                                                          std::string("main.iet(7): debugprint three\n", 31)}));
}

}  // namespace
}  // namespace velmora::test
