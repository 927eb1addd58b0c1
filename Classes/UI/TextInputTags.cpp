// The ime tag: the text field and the in-layer editor, and the wait they hold the script in.
#include "UI/TextInputTags.h"

#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CMessageLayers.h"
#include "UI/CIme.h"
#include "UI/CTextField.h"

#include <cstdlib>

namespace velmora {

namespace {

// Level 2: the player pasted more than a field holds; the start of the paste was kept.
const char* const kMessagePasteCut = "%s(%d): [ime] a paste of %zu bytes was cut to %zu: a field holds %zu";

}  // namespace

// Only references are kept, so the script, scene, message layers, files and input must all outlive
// this object.
CTextInputTags::CTextInputTags(CMainScript& script, CMainScreen& scene, CMessageLayers& messages,
                               const CFileFactory& files, ITextInput& input)
    : m_script(script), m_scene(scene), m_messages(messages), m_files(files), m_input(input)
{
}

// The scene's overlay table shares the field, whose Enter action points at this object, so an open
// field has to be taken out of the table here.
CTextInputTags::~CTextInputTags() { Discard(); }

void CTextInputTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CTextInputTags> kTags[] = {
        {"ime", &CTextInputTags::Ime,
         "Waits while the player types a string into a variable, in a text field or the current message layer",
         {{"type", "field: a text field at left, top, width, height; the current message layer otherwise"},
          {"left", "x of the field", kNumber},
          {"top", "y of the field", kNumber},
          {"width", "width of the field", kNumber},
          {"height", "height of the field", kNumber},
          {"default", "the text the player starts from"},
          {"select", "not 0, with type=field: the default starts selected, so typing replaces it, Backspace "
                     "empties the field and Enter keeps it"},
          {"varname", "the variable that gets the text typed"}}, kSafeFromSave},
    };
    table.Register(*this, kTags, "UI");
}

// Opens the entry and puts the script into WAIT; Update() then drives it once a frame. The
// variable is written at each change the entry reports, so Enter has no text left to hand over.
bool CTextInputTags::Ime(const CScriptBlock& block, bool)
{
    CMainScript& script = m_script;
    // Copied into the change action, which is called long after this tag has been read.
    const std::string name = block.GetAttribute("varname");
    auto onChange = [&script, name](const std::string& text) { script.GetVariables().SetString(name, text); };
    // Only raises a flag. The action runs inside the entry's own poll(), so closing the entry is
    // left to Update().
    auto onEnter = [this] { m_finished = true; };
    const std::string& text = block.GetAttribute("default");
    if (block.GetAttribute("type") == "field") {
        m_fieldRect = CRect(std::atoi(block.GetAttribute("left").c_str()), std::atoi(block.GetAttribute("top").c_str()),
                            std::atoi(block.GetAttribute("width").c_str()),
                            std::atoi(block.GetAttribute("height").c_str()), true);
        // The field's characters come from a glyph renderer of its own, in the game's encoding.
        auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), m_scene.GetSharedLoaders(),
                                                      m_files);
        auto renderer =
            std::make_shared<CTextRenderer>(m_scene.GetTweens(), std::move(glyphs),
                                            MakeLayerSpriteFactory(m_scene.GetSharedLayerFactory()));
        // Any encoding other than UTF-8 is treated as Shift-JIS. The field is then given the
        // renderer's encoding, so that it edits the text in the same one it is drawn in.
        renderer->setEncoding(script.GetEncodingKind() == kEncodingUtf8 ? kEncodingUtf8 : kEncodingShiftJis);
        auto field = std::make_shared<CTextField>(
            m_input, [&script] { return script.Now(); }, renderer->getEncoding(), renderer,
            m_scene.GetSharedLayerFactory());
        // The actions are set before create(), so that a change reported while the field opens is
        // not lost.
        field->setOnChange(onChange);
        field->setOnEnter(onEnter);
        // The file name and line are copied now, so the message names this tag whenever the paste
        // happens. The action gets kept before pasted, but the message prints them the other way
        // round.
        field->setOnPasteCut([&script, file = std::string(script.FileName()), line = block.line](size_t kept, size_t pasted) {
            script.Log(2, kMessagePasteCut, file.c_str(), static_cast<int>(line), pasted, kept, CLineEditor::kMaxBytes);
        });
        field->create(m_fieldRect.getLeft(), m_fieldRect.getTop(), m_fieldRect.getWidth(), m_fieldRect.getHeight(),
                      text);
        // Comes after create(), which puts the default text in: selectAll() selects nothing in an
        // empty field. HasAttribute() keeps a tag without `select` from counting as "not 0".
        if (block.HasAttribute("select") && block.GetAttribute("select") != "0")
            field->selectAll();
        m_field = field;
        // The field has two owners: m_field for polling, and the overlay table, which puts it in
        // the scene. Discard() has to let go of both.
        m_scene.GetOverlays()[kOverlayName] = field;
    } else {
        auto editor = std::make_shared<CIme>(m_input);
        editor->setOnChange(onChange);
        editor->setOnEnter(onEnter);
        // The editor shares the renderer of the layer that is current now, so making another layer
        // current later does not move the typing there.
        editor->start(m_messages.CurrentLayer().renderer, 0, 0, text);
        m_editor = editor;
    }
    // Cleared so that an Enter left over from an earlier entry cannot finish this one at its first
    // Update().
    m_finished = false;
    m_script.SetState(CMainScript::WAIT);
    return true;
}

void CTextInputTags::Update()
{
    if (!IsActive())
        return;
    // Something else has ended the wait, so the entry is dropped and LeaveWait() is not called:
    // the script's new state is left alone.
    if (m_script.GetState() != CMainScript::WAIT) {
        Discard();
        return;
    }
    // Held here: the entry's own Enter handling must not destroy it while it runs.
    std::shared_ptr<CTextField> field = m_field;
    std::shared_ptr<CIme> editor = m_editor;
    if (field)
        field->poll();
    if (editor && !m_finished)
        editor->poll();
    if (m_finished) {
        m_finished = false;
        // Discarded before the script goes on, so that an entry opened from within LeaveWait()
        // would not be the one thrown away. The local pointers keep the old entry alive until this
        // method returns.
        Discard();
        m_script.LeaveWait();
    }
}

// Does nothing when no entry is open. The in-layer editor has no overlay, so the table is touched
// only for a field. The script's state and m_finished are left to the caller.
void CTextInputTags::Discard()
{
    if (m_field)
        m_scene.GetOverlays().erase(kOverlayName);
    m_field.reset();
    m_editor.reset();
}

// The tag table is given this object itself, so the caller must keep the result for as long as the
// script may run the tag.
std::unique_ptr<CTextInputTags> AttachTextInput(CMainScript& script, CMainScreen& scene, CMessageLayers& messages,
                                                const CFileFactory& files, ITextInput& input)
{
    auto tags = std::make_unique<CTextInputTags>(script, scene, messages, files, input);
    tags->RegisterTags(script.GetTags());
    return tags;
}

}  // namespace velmora
