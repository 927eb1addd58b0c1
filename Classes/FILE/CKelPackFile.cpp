// The engine's pack file class and its factory.
#include "FILE/CKelPackFile.h"

namespace velmora {

CKelPackFile::~CKelPackFile() = default;

std::unique_ptr<CFile> CKelPackFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CKelPackFile>();
    copy->SetCaseNotice(m_caseNotice);
    if (copyState)
        CopyStateTo(*copy);
    return copy;
}

std::unique_ptr<CFile> CKelPackFileFactory::Create() const
{
    return Prepare(std::make_unique<CKelPackFile>());
}

}  // namespace velmora
