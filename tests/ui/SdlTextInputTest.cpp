// SDL text input under the offscreen driver: typing arrives in order as committed text and
// compositions (long ones whole).
#include "APPLICATION/SDL/CSdlWindowSystem.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// The text is cut to fit the event's fixed array and stays terminated. SDL_PushEvent copies the
// event into its queue, so the local may go out of scope at once.
void PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    SDL_PushEvent(&event);
}

void PushComposition(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    SDL_strlcpy(event.edit.text, utf8, sizeof event.edit.text);
    SDL_PushEvent(&event);
}

// This event carries a pointer instead of an array, so the text needs a heap copy from SDL's own
// allocator that outlives this call.
void PushLongComposition(const std::string& utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTEDITING_EXT;
    event.editExt.text = SDL_strdup(utf8.c_str());  // the receiver frees it
    SDL_PushEvent(&event);
}

// Empties the queue, keeping just the two typing kinds, so unrelated window messages cannot shift
// the indices the test checks.
std::vector<WindowMessage> Drain(CSdlWindowSystem& system)
{
    std::vector<WindowMessage> messages;
    WindowMessage out;
    while (system.PeekMessage(out))
        if (out.type == MessageType::kText || out.type == MessageType::kComposition)
            messages.push_back(out);
    return messages;
}

TEST(SdlTextInput, TextAndCompositionsArriveInOrder)
{
    std::string error;
    auto system = CSdlWindowSystem::Create(true, error);
    ASSERT_NE(system, nullptr) << error;
    system->StartTextInput(WindowRect{10, 20, 210, 44});
    // A plain editing event has 32 bytes including the terminator, so a cut of these 60 would show
    // in typed[2].
    const std::string longComposition(60, 'k');  // longer than a plain editing event holds
    PushComposition("かな");
    PushText("か");
    PushLongComposition(longComposition);
    // An empty composition must still arrive as a message, since it tells the receiver to clear
    // what was being composed.
    PushComposition("");
    const std::vector<WindowMessage> typed = Drain(*system);
    ASSERT_EQ(typed.size(), 4u);
    EXPECT_EQ(typed[0].type, MessageType::kComposition);
    EXPECT_EQ(typed[0].text, "かな");
    EXPECT_EQ(typed[1].type, MessageType::kText);
    EXPECT_EQ(typed[1].text, "か");
    EXPECT_EQ(typed[2].type, MessageType::kComposition);
    EXPECT_EQ(typed[2].text, longComposition);
    EXPECT_EQ(typed[3].type, MessageType::kComposition);
    EXPECT_EQ(typed[3].text, "");
    system->StopTextInput();
}

}  // namespace
}  // namespace velmora
