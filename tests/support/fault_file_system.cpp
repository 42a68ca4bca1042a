#include "support/fault_file_system.h"

namespace kelmora::test {
namespace {

class FaultFile final : public paradox::File {
public:
    FaultFile(std::unique_ptr<paradox::File> inner, FaultFileSystem& fs)
        : File(inner->path()), inner_(std::move(inner)), fs_(fs) {}
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (!fs_.allowWrite()) return Status::error(path() + ": injected write failure");
        return inner_->writeAt(offset, data);
    }
    Status sync() override { return inner_->sync(); }

private:
    std::unique_ptr<paradox::File> inner_;
    FaultFileSystem& fs_;
};

}  // namespace

bool FaultFileSystem::allowWrite() {
    ++writes_;
    return failAt_ < 0 || writes_ < failAt_;
}

Result<std::unique_ptr<paradox::File>> FaultFileSystem::open(const std::string& path,
                                                             paradox::OpenMode mode) {
    if (mode == paradox::OpenMode::Create && !allowWrite())
        return Status::error(path + ": injected create failure");
    KELMORA_ASSIGN_OR_RETURN(auto inner, paradox::realFileSystem().open(path, mode));
    return std::unique_ptr<paradox::File>(new FaultFile(std::move(inner), *this));
}

bool FaultFileSystem::exists(const std::string& path) {
    return paradox::realFileSystem().exists(path);
}

Status FaultFileSystem::rename(const std::string& from, const std::string& to) {
    if (!allowWrite()) return Status::error(to + ": injected rename failure");
    return paradox::realFileSystem().rename(from, to);
}

Status FaultFileSystem::remove(const std::string& path) {
    if (!allowWrite()) return Status::error(path + ": injected remove failure");
    return paradox::realFileSystem().remove(path);
}

Result<std::vector<std::string>> FaultFileSystem::list(const std::string& dir) {
    return paradox::realFileSystem().list(dir);
}

}  // namespace kelmora::test
