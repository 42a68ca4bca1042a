// Packs every sample table family into an open_read input (family_container.h), twice: once
// to be read, once with the option that also tries a write.
//   make_seeds <samples dir> <output dir>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "family_container.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DB first: when libFuzzer cuts a large family to its -max_len, the table's header and first
// blocks survive.
int rank(const std::string& ext) {
    const std::string e = lower(ext);
    if (e == "db") return 0;
    if (e == "px") return 1;
    if (e == "mb") return 3;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_seeds <samples dir> <output dir>\n";
        return 2;
    }
    const fs::path samples = argv[1], out = argv[2];
    fs::create_directories(out);
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(samples)) {
        if (!entry.is_regular_file() || lower(entry.path().extension().string()) != ".db") continue;
        const std::string stem = lower(entry.path().stem().string());
        kelmora::fuzz::Family family;
        family.password = true;  // the encrypted samples use "123"; plain tables ignore it
        for (const auto& sibling : fs::directory_iterator(entry.path().parent_path())) {
            if (!sibling.is_regular_file() || lower(sibling.path().stem().string()) != stem)
                continue;
            const std::string ext = sibling.path().extension().string().substr(1);
            if (kelmora::fuzz::tagForExtension(ext) < 0) continue;
            family.files.push_back({ext, readFile(sibling.path())});
        }
        std::stable_sort(
            family.files.begin(), family.files.end(),
            [](const auto& a, const auto& b) { return rank(a.extension) < rank(b.extension); });
        std::string name = fs::relative(entry.path(), samples).string();
        std::replace(name.begin(), name.end(), '/', '_');
        for (bool write : {false, true}) {
            family.tryWrite = write;
            const auto bytes = kelmora::fuzz::packFamily(family);
            std::ofstream o(out / (name + (write ? ".write" : "") + ".bin"), std::ios::binary);
            o.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
            ++written;
        }
    }
    std::cout << written << " seeds in " << out.string() << "\n";
    return 0;
}
