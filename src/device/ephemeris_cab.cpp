// Unpacking the ephemeris cabinet in the process, with libmspack: no shell
// and no outside tool sees the paths, so blanks or shell characters in the
// temporary folder or the device's mount point cannot change what runs.
#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>
#include <system_error>

#include "base/string_ids.h"
#include "device/ephemeris.h"

namespace orv::device {

namespace fs = std::filesystem;

namespace {

struct Decompressor {
    void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};

// A cabinet names its files in UTF-8 when the attribute says so, else in
// Latin-1; the name kept is the part after the last folder separator.
std::string file_name(const mscabd_file& f) {
    const std::string raw = f.filename ? f.filename : "";
    std::string name;
    if (f.attribs & MSCAB_ATTRIB_UTF_NAME) {
        name = raw;
    } else {
        for (unsigned char c : raw) {
            if (c < 0x80) {
                name += static_cast<char>(c);
            } else {
                name += static_cast<char>(0xC0 | (c >> 6));
                name += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    const std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (name == "." || name == "..") name.clear();
    return name;
}

// The modification time the archive records (local time, as DOS dates are).
void set_recorded_time(const fs::path& file, const mscabd_file& f) {
    std::tm tm{};
    tm.tm_year = f.date_y - 1900;
    tm.tm_mon = f.date_m - 1;
    tm.tm_mday = f.date_d;
    tm.tm_hour = f.time_h;
    tm.tm_min = f.time_m;
    tm.tm_sec = f.time_s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return;
    const timespec times[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

int extract_error_message(int error) {
    return error == MSPACK_ERR_OPEN || error == MSPACK_ERR_WRITE ? str::kEphemCannotStore
                                                                 : str::kEphemCannotUpdate;
}

}  // namespace

int unpack_cabinet(const fs::path& archive, const fs::path& folder,
                   std::vector<std::string>* written) {
    if (written) written->clear();
    int selftest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK) return str::kEphemCannotUpdate;
    std::unique_ptr<mscab_decompressor, Decompressor> cabd(mspack_create_cab_decompressor(nullptr));
    if (!cabd) return str::kEphemCannotUpdate;
    mscabd_cabinet* cab = cabd->open(cabd.get(), archive.c_str());
    if (!cab) return str::kEphemCannotUpdate;
    // Every file is written under a temporary name first; only when all of
    // them came out whole do they take their names, so a broken archive
    // leaves the folder as it was.
    std::vector<std::pair<fs::path, std::string>> parts;
    int message = 0;
    for (mscabd_file* f = cab->files; f != nullptr && message == 0; f = f->next) {
        const std::string name = file_name(*f);
        if (name.empty()) continue;
        const fs::path part = folder / ("." + name + ".orvane-part");
        parts.emplace_back(part, name);
        const int error = cabd->extract(cabd.get(), f, part.c_str());
        if (error != MSPACK_ERR_OK) {
            message = extract_error_message(error);
        } else {
            set_recorded_time(part, *f);
        }
    }
    cabd->close(cabd.get(), cab);
    std::error_code ec;
    for (const auto& [part, name] : parts) {
        if (message == 0) {
            fs::rename(part, folder / name, ec);
            if (ec) message = str::kEphemCannotStore;
            else if (written) written->push_back(name);
        }
        if (message != 0) fs::remove(part, ec);
    }
    return message;
}

bool stamp_file_times(const fs::path& file) {
    // Both times now (a null time list); Linux keeps no settable creation time.
    return ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0) == 0;
}

}  // namespace orv::device
