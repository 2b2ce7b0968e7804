#include "platform/host/host_directory.h"

#include "platform/types.h"

namespace korvel::host {

// TODO: not built yet
struct HostDirectory::Found {};

HostDirectory::HostDirectory(std::string root) : root_(std::move(root)) {}
HostDirectory::~HostDirectory() = default;
const std::string& HostDirectory::root() const { return root_; }
pc::StoreOpen HostDirectory::open(std::string_view, bool) { return pc::StoreOpen{dos_error::FILE_NOT_FOUND, 0}; }
pc::StoreOpen HostDirectory::create(std::string_view, bool) { return pc::StoreOpen{dos_error::ACCESS_DENIED, 0}; }
std::size_t HostDirectory::read(pc::StoreFile, std::uint32_t, std::span<std::uint8_t>) { return 0; }
std::size_t HostDirectory::write(pc::StoreFile, std::uint32_t, std::span<const std::uint8_t>) { return 0; }
std::uint32_t HostDirectory::length(pc::StoreFile) { return 0; }
bool HostDirectory::setLength(pc::StoreFile, std::uint32_t) { return false; }
std::uint16_t HostDirectory::close(pc::StoreFile) { return dos_error::INVALID_HANDLE; }
FreeSpace HostDirectory::freeSpace() { return FreeSpace{}; }

}  // namespace korvel::host
