// The backlog as the engine uses it: filled at each new page, opened from click and stop waits,
// configured by the backlog and writebacklog tags, read by the var functions.
#pragma once

#include "SCRIPT/CTagTable.h"
#include "SCRIPT/EngineInfo.h"
#include "SCRIPT/ScriptServices.h"
#include "TEXT/CBackLog.h"
#include "TEXT/CMessageLayers.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace velmora {

class CMainScreen;
class CMainScript;

class CBacklogTags final : public IBacklogView, public IBacklogInfo {
public:
    // A layer shown while the backlog is open from a message layer.
    struct WindowLayer {
        bool enabled = false;  // false when no layer is set
        std::string path;
    };

    CBacklogTags(CMainScript& script, CMainScreen& scene, CMessageLayers& layers, IInput* input);
    CBacklogTags(const CBacklogTags&) = delete;
    CBacklogTags& operator=(const CBacklogTags&) = delete;

    void RegisterTags(CTagTable& table);

    // IBacklogView
    bool Enter() override;
    bool Navigate() override;
    void Leave() override;
    void Reset() override;

    // IBacklogInfo: pages numbered from 0, the oldest.
    int32_t GetPageCount() const override;
    bool GetPage(int32_t page, PageRecord& out) const override;

    // The pages and the settings a game save keeps, and their restoring after a load.
    CBackLog& GetBackLog() { return m_backlog; }
    bool IsWriting() const { return m_write; }
    bool IncludesFonts() const { return m_includeFonts; }
    const std::string& GetLayerName() const { return m_layerName; }
    const std::set<std::string>& GetHideSet() const { return m_hideSet; }
    const std::map<std::string, WindowLayer>& GetWindowLayers() const { return m_windowLayers; }
    void RestoreSettings(bool write, bool includeFonts, std::string layerName, std::set<std::string> hideSet,
                         std::map<std::string, WindowLayer> windowLayers)
    {
        m_write = write;
        m_includeFonts = includeFonts;
        m_layerName = std::move(layerName);
        m_hideSet = std::move(hideSet);
        m_windowLayers = std::move(windowLayers);
    }

    bool Backlog(const CScriptBlock& block, bool replay);
    bool WriteBacklog(const CScriptBlock& block, bool replay);

private:
    void PageEnded(const CScriptBlock& rp, CMessageLayers::MessageLayer& layer);

    CMainScript& m_script;
    CMainScreen& m_scene;
    CMessageLayers& m_layers;
    CBackLog m_backlog;

    bool m_write = true;         // rp without a backlog attribute stores its page
    bool m_includeFonts = true;
    std::string m_layerName = CMessageLayers::kBacklogLayer;
    std::set<std::string> m_hideSet;  // faded out while the view is open
    std::map<std::string, WindowLayer> m_windowLayers;  // by message-layer name
    std::string m_gameLayer;  // the message layer that was current when the view opened
};

// Creates the backlog, makes it the interpreter's backlog view and the var functions' backlog,
// and registers its tags. The result must outlive neither the interpreter nor the scene's use.
std::unique_ptr<CBacklogTags> AttachBacklog(CMainScript& script, CMainScreen& scene, CMessageLayers& layers,
                                            IInput* input);

}  // namespace velmora
