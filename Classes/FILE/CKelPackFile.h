// The pack file class that the engine's loaders use, and the factory that makes it.
#pragma once

#include "FILE/CFile.h"
#include "FILE/CPackFile.h"

#include <memory>

namespace velmora {

// A CPackFile whose clones are CKelPackFiles; loaders get it from CKelPackFileFactory.
class CKelPackFile final : public CPackFile {
public:
    CKelPackFile() = default;
    ~CKelPackFile() override;

    std::unique_ptr<CFile> Clone(bool copyState) const override;
};

// Makes fresh, closed CKelPackFiles: loaders handed this factory see loose files first, then
// the pack archives.
class CKelPackFileFactory final : public CFileFactory {
public:
    std::unique_ptr<CFile> Create() const override;
};

}  // namespace velmora
