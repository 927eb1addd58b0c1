// Player input replayed from a script of timed events.
#include "support/ScriptedInput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace velmora::test {

namespace {

// Both codes lie inside the 256-entry state table, but wheel steps have no release event, so
// Update and Consume treat them apart from ordinary keys.
constexpr int kWheelUp = 136;
constexpr int kWheelDown = 137;

}  // namespace

int CScriptedInput::KeyCode(const std::string& name)
{
    static const std::map<std::string, int> names = {
        {"enter", 13}, {"escape", 27}, {"shift", 16}, {"ctrl", 17}, {"space", 32},
        {"left", 37},  {"up", 38},     {"right", 39}, {"down", 40},
    };
    if (name.empty())
        return -1;
    // An all-digit name is the code itself, not the digit's key: "5" gives 5, while "300" is out
    // of range and gives -1.
    if (std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        int code = std::atoi(name.c_str());
        return code < 256 ? code : -1;
    }
    auto found = names.find(name);
    if (found != names.end())
        return found->second;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return 'A' + (name[0] - 'a');
    // "f1" gives 112 and "f12" gives 123; "f13" falls through to -1. A lone "f" was already taken
    // as a letter above.
    if (name[0] == 'f' && name.size() <= 3) {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12)
            return 111 + n;
    }
    return -1;
}

// Events are added to those already held, and a failure keeps the lines read before the bad one. A
// line that does not begin with a number is skipped, not rejected.
bool CScriptedInput::Parse(const std::string& text, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string content = line.substr(0, line.find('#'));
        std::istringstream words(content);
        int frame;
        std::string kind;
        if (!(words >> frame))
            continue;  // blank or comment line
        words >> kind;
        std::string a, b;
        words >> a >> b;
        if (kind == "click" || kind == "rclick") {
            // The buttons share the key table as codes 1 and 2. The coordinates are read into a
            // and b but play no part here.
            int key = kind == "click" ? 1 : 2;
            m_events.insert({frame, {key, true}});
            m_events.insert({frame + 1, {key, false}});
        } else if (kind == "key" || kind == "down" || kind == "up") {
            int key = KeyCode(a);
            if (key < 0) {
                error = line;
                return true;
            }
            if (kind != "up")
                m_events.insert({frame, {key, true}});
            if (kind != "down")
                m_events.insert({kind == "key" ? frame + 1 : frame, {key, false}});
        } else if (kind == "wheel" && (a == "up" || a == "down")) {
            m_events.insert({frame, {a == "up" ? kWheelUp : kWheelDown, true}});
        } else if (kind == "close") {
            m_closes.push_back(frame);
        } else if (kind != "move" && kind != "text") {
            error = line;
            return true;
        }
    }
    return false;
}

bool CScriptedInput::CloseAt(int frame) const
{
    return std::find(m_closes.begin(), m_closes.end(), frame) != m_closes.end();
}

void CScriptedInput::Update(int frame)
{
    // Events of one frame are applied in the order they were parsed, so the last one for a key
    // wins. With clicks at frames 5 and 6, frame 6 applies the release and then the new press: the
    // button stays held and gives no second down edge.
    auto range = m_events.equal_range(frame);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.key == kWheelUp || it->second.key == kWheelDown)
            m_state[it->second.key] = 1;  // stays until a press test sees it
        else
            m_physical[it->second.key] = it->second.down;
    }
    // A key pressed at frame 5 and released at 8 reads 1, 2, 2, 4, then 0. This needs one Update
    // per frame in rising order, since each state is derived from the previous one and a skipped
    // frame's events are never applied.
    for (int key = 0; key < 256; ++key) {
        if (key == kWheelUp || key == kWheelDown)
            continue;
        bool held = m_state[key] == 1 || m_state[key] == 2;
        if (m_physical[key])
            m_state[key] = held ? 2 : 1;
        else
            m_state[key] = held ? 4 : 0;
    }
}

bool CScriptedInput::Consume(int key, bool test)
{
    // Update never resets a wheel state, so it is cleared here by the first successful test,
    // isDown included. Two steps in the same direction before such a test count as one.
    if (test && (key == kWheelUp || key == kWheelDown))
        m_state[key] = 0;  // a wheel step is seen once
    return test;
}

bool CScriptedInput::isDownEdge(int key)
{
    // The range check comes first and short-circuits, so m_state is never indexed with a code
    // outside 0 to 255.
    return key >= 0 && key < 256 && Consume(key, m_state[key] == 1);
}

bool CScriptedInput::isDown(int key)
{
    return key >= 0 && key < 256 && Consume(key, m_state[key] == 1 || m_state[key] == 2);
}

bool CScriptedInput::isPush(int key)
{
    return isDownEdge(key);
}

bool CScriptedInput::isUpEdge(int key)
{
    return key >= 0 && key < 256 && m_state[key] == 4;
}

}  // namespace velmora::test
