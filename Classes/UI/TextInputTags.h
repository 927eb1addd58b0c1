// The ime tag: the text field and the in-layer editor, and the wait they hold the script in.
#pragma once

#include "GRAPHICS/Geometry.h"

#include <memory>

namespace velmora {

class CFileFactory;
class CIme;
class CMainScreen;
class CMainScript;
class CMessageLayers;
class CScriptBlock;
class CTagTable;
class CTextField;
class ITextInput;

// Holds at most one text field and one in-layer editor. The field is drawn in the scene's
// overlay slot, over the message layers. Everything given must outlive this object.
class CTextInputTags final {
public:
    static constexpr const char* kOverlayName = "textfield";

    CTextInputTags(CMainScript& script, CMainScreen& scene, CMessageLayers& messages, const CFileFactory& files,
                   ITextInput& input);
    ~CTextInputTags();
    CTextInputTags(const CTextInputTags&) = delete;
    CTextInputTags& operator=(const CTextInputTags&) = delete;

    void RegisterTags(CTagTable& table);
    // Once a frame, before the interpreter's step: the active entry reads the frame's typing;
    // an Enter that finishes it ends the script's wait. An entry whose wait ended otherwise
    // (a load, a reset, an event handler's jump) is dropped.
    void Update();
    bool IsActive() const { return m_field || m_editor; }
    // The last text field's rectangle in game pixels.
    const CRect& GetFieldRect() const { return m_fieldRect; }

private:
    bool Ime(const CScriptBlock& block, bool replay);
    void Discard();

    CMainScript& m_script;
    CMainScreen& m_scene;
    CMessageLayers& m_messages;
    const CFileFactory& m_files;
    ITextInput& m_input;
    std::shared_ptr<CTextField> m_field;
    std::shared_ptr<CIme> m_editor;
    CRect m_fieldRect;
    bool m_finished = false;  // Enter finished the entry: released after its poll returns
};

// Makes the ime tag's owner and registers the tag.
std::unique_ptr<CTextInputTags> AttachTextInput(CMainScript& script, CMainScreen& scene, CMessageLayers& messages,
                                                const CFileFactory& files, ITextInput& input);

}  // namespace velmora
