#pragma once
// pxlib, an independent Paradox reader, reading every record of a table: the floor the
// benchmarks hold the engine's work against.

extern "C" {
#include <paradox.h>
}

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Reads every record of the table at `path`; returns the records read.
inline std::size_t pxlibRead(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return 0;
    pxdoc_t* doc = PX_new();
    std::size_t n = 0;
    if (doc && PX_open_fp(doc, fp) >= 0) {
        std::vector<char> buf(static_cast<std::size_t>(PX_get_recordsize(doc)));
        const int records = PX_get_num_records(doc);
        for (int row = 0; row < records; ++row)
            if (PX_get_record(doc, row, buf.data())) ++n;
    }
    if (doc) PX_delete(doc);
    std::fclose(fp);
    return n;
}
