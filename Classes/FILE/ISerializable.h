// Interfaces of objects that save themselves through a CSerializer, and of the savers of
// type-erased values, with the process-wide list of the latter.
#pragma once

#include <any>
#include <memory>
#include <vector>

namespace velmora {

class CSerializer;

// An object stored as a nested document: Save writes its members into the serializer it is
// given (a fresh keyed one), Load reads them back. Members missing from an older document keep
// the values the object had before Load.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void Save(CSerializer& serializer) const = 0;
    virtual void Load(CSerializer& serializer) = 0;
};

// Saves and loads values held in a std::any. An extension handles a value only when the
// holder's run-time type is the one it knows: it returns true when it did, false to let the next
// extension try. On load the holder already holds an object of that type (the caller prepared
// it), which the extension fills.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    virtual bool TrySave(CSerializer& serializer, const std::any& value) = 0;
    virtual bool TryLoad(CSerializer& serializer, std::any& value) = 0;
};

// The extensions consulted, in registration order, for every std::any written or read.
const std::vector<std::shared_ptr<ISerializerExtension>>& GetSerializerExtensions();
void AddSerializerExtension(std::shared_ptr<ISerializerExtension> extension);
// Removes every registration of `extension`.
void RemoveSerializerExtension(const std::shared_ptr<ISerializerExtension>& extension);

}  // namespace velmora
