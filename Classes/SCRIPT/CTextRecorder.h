// The text output used until a message layer takes the text: it records what would be printed.
#pragma once

#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/ScriptServices.h"

#include <string>
#include <vector>

namespace velmora {

// Everything fits, characters appear at once, the page never clears. Tests read the record.
class CTextRecorder final : public ITextOutput {
public:
    PrintResult Print(const std::string& text) override
    {
        m_printed.push_back(text);
        return PrintResult{text.size()};
    }
    void RecordPage(const CScriptBlock& block) override { (m_holding ? m_held : m_page).push_back(block); }
    void HoldRecords() override { m_holding = true; }
    void ReleaseRecords(const CScriptBlock* line) override
    {
        if (!m_holding)
            return;
        m_holding = false;
        if (line)
            m_page.push_back(*line);
        else
            m_page.insert(m_page.end(), m_held.begin(), m_held.end());
        m_held.clear();
    }
    void StartTextAnimation(bool skipping) override { ++m_animations; }
    bool IsAppearFinished() override { return true; }
    bool IsDisappearFinished() override { return true; }
    void FinishAppearTweens() override {}
    void ShowGlyph() override { m_glyphShown = true; }
    void HideGlyph() override { m_glyphShown = false; }

    // Every text printed, in order.
    const std::vector<std::string>& Printed() const { return m_printed; }
    const std::vector<CScriptBlock>& Page() const { return m_page; }
    int Animations() const { return m_animations; }
    bool GlyphShown() const { return m_glyphShown; }

private:
    std::vector<std::string> m_printed;
    std::vector<CScriptBlock> m_page;
    std::vector<CScriptBlock> m_held;
    bool m_holding = false;
    int m_animations = 0;
    bool m_glyphShown = false;
};

}  // namespace velmora
