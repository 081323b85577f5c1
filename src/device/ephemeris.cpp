/*
 * Finds the device, then drives its ephemeris update one step per tick. detect_ephemeris scans the
 * volumes for a data file; EphemerisUpdate then moves Detect (or Manual) to Download, then Unpack,
 * then Finish. detect(), save() and retry() only set the step and the flags; the work runs on the
 * next tick(). fail() clears busy_ but keeps step_, which is what retry() reruns, and close()
 * removes the temporary archive.
 */
#include "device/ephemeris.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "net/http_client.h"

namespace orv::device {

namespace fs = std::filesystem;

const std::string& ephemeris_data_file(EphemerisChip chip) {
    return strings::text(chip == EphemerisChip::GlobalLocate ? str::kEphemFileGlobalLocate
                                                             : str::kEphemFileSirfStar);
}

fs::path ephemeris_folder(const fs::path& root) {
    return root / strings::text(str::kEphemFolder);
}

std::string ephemeris_url(std::string_view host, EphemerisChip chip) {
    while (!host.empty() && host.back() == '/') host.remove_suffix(1);
    std::string url(host);
    url += strings::text(chip == EphemerisChip::GlobalLocate ? str::kEphemUrlGlobalLocate
                                                             : str::kEphemUrlSirfStar);
    return url;
}

std::optional<EphemerisTarget> detect_ephemeris(const std::vector<Volume>& volumes) {
    std::error_code ec;
    // Walks from the last volume down, so the last removable match wins. The `i-- > 0` form ends
    // cleanly on an empty list, giving nullopt.
    for (std::size_t i = volumes.size(); i-- > 0;) {
        if (!volumes[i].removable) continue;
        const fs::path folder = ephemeris_folder(volumes[i].root);
        for (EphemerisChip chip : {EphemerisChip::GlobalLocate, EphemerisChip::SirfStar}) {
            const fs::path file = folder / ephemeris_data_file(chip);
            // Errors go into ec, so an unreadable path simply counts as no file.
            if (fs::is_regular_file(file, ec)) return EphemerisTarget{i, chip, folder, file};
        }
    }
    return std::nullopt;
}

// ---- the state machine ----

EphemerisUpdate::EphemerisUpdate(EphemerisEnv env) : env_(std::move(env)) {}

void EphemerisUpdate::detect() {
    step_ = EphemerisStep::Detect;
    busy_ = true;
    failed_ = finished_ = cancelled_ = false;
}

void EphemerisUpdate::save(EphemerisChip chip, fs::path folder) {
    chip_ = chip;
    folder_ = std::move(folder);
    step_ = EphemerisStep::Manual;
    busy_ = true;
    failed_ = finished_ = cancelled_ = false;
}

// Ignored while busy. Since fail() leaves step_ where it failed, that step runs again. A failed
// Finish goes back to Unpack, which rewrites the files and restarts the unpack wait.
void EphemerisUpdate::retry() {
    if (busy_) return;
    if (step_ == EphemerisStep::Finish) step_ = EphemerisStep::Unpack;
    busy_ = true;
    failed_ = finished_ = cancelled_ = false;
}

void EphemerisUpdate::close() {
    std::error_code ec;
    if (!env_.archive.empty() && fs::is_regular_file(env_.archive, ec)) fs::remove(env_.archive, ec);
}

void EphemerisUpdate::tick() {
    if (!busy_) return;
    switch (step_) {
        case EphemerisStep::Detect:
            run_detect();
            break;
        case EphemerisStep::Manual:
            // The manual step only derives the data file from the chosen folder and chip. The
            // download starts on the following tick.
            file_ = folder_ / ephemeris_data_file(chip_);
            go_to(EphemerisStep::Download);
            break;
        case EphemerisStep::Download:
            run_download();
            break;
        case EphemerisStep::Unpack:
            run_unpack();
            break;
        case EphemerisStep::Finish:
            run_finish();
            break;
    }
}

// Leaves busy_ set, so the next tick runs the new step.
void EphemerisUpdate::go_to(EphemerisStep step) {
    step_ = step;
}

void EphemerisUpdate::fail(int message, std::string arg) {
    set_status(message, std::move(arg));
    failed_ = true;
    busy_ = false;
}

void EphemerisUpdate::set_status(int message, std::string arg) {
    status_id_ = message;
    status_arg_ = std::move(arg);
}

void EphemerisUpdate::run_detect() {
    set_status(str::kEphemDetecting);
    // Cleared first, so a failed detection reports no volume.
    detected_volume_.reset();
    const std::optional<EphemerisTarget> found =
        detect_ephemeris(env_.volumes ? env_.volumes() : std::vector<Volume>{});
    if (!found) return fail(str::kEphemCannotDetect);
    detected_volume_ = found->volume;
    chip_ = found->chip;
    folder_ = found->folder;
    file_ = found->file;
    go_to(EphemerisStep::Download);
}

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
}  // namespace

// The download: the archive is written as it arrives. A transfer that breaks
// off after some bytes goes on to unpack what came (the archive's own
// checks tell whether it is whole); an HTTP error status is a failed
// download, whatever page came with it.
void EphemerisUpdate::run_download() {
    set_status(str::kEphemConnecting);
    received_ = 0;
    // "wb" truncates any archive left from an earlier run.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(env_.archive.c_str(), "wb"));
    if (!out) return fail(str::kEphemCannotStore);
    bool stopped = false, write_failed = false;
    // Once the callback says no, stopped stays set and every later call returns false.
    const auto go_on = [&](std::uint64_t received) {
        if (env_.downloading && !env_.downloading(received)) stopped = true;
        return !stopped;
    };
    // The callback is asked with 0 before any connection. A no cancels without touching the
    // network.
    if (!go_on(0)) {
        cancelled_ = true;
        busy_ = false;
        return;
    }
    net::Request request;
    request.url = ephemeris_url(env_.host, chip_);
    request.user_agent = env_.user_agent;
    request.connect_timeout_ms = 30000;
    // Returning false aborts the transfer, on a short write or on a stop.
    request.sink = [&](std::string_view piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size()) {
            write_failed = true;
            return false;
        }
        received_ += piece.size();
        set_status(str::kEphemDownloading, std::to_string(received_));
        return go_on(received_);
    };
    const net::Response response = net::perform(request);
    // The file is released and closed here so the close result can be checked. A failed close
    // counts as a disk error, like a short write.
    const bool closed = std::fclose(out.release()) == 0;
    // A stop wins over write errors and the HTTP status.
    if (stopped) {
        cancelled_ = true;
        busy_ = false;
        return;
    }
    if (write_failed || !closed) return fail(str::kMsgDiskError, env_.archive.string());
    // Status 0 means no status arrived, so it is not an HTTP error and falls through to the byte
    // count. A 404 with a page fails here even though bytes were written.
    const bool http_error = response.status != 0 && (response.status < 200 || response.status > 299);
    if (http_error) return fail(str::kEphemCannotDownload);
    if (received_ == 0)
        return fail(response.completed ? str::kEphemCannotDownload : str::kEphemCannotConnect);
    go_to(EphemerisStep::Unpack);
}

// The archive is unpacked in the process (no outside tool, no shell). The
// data file already there is not deleted first: a broken archive leaves it
// as it was, and only a data file this archive brought counts as the update.
void EphemerisUpdate::run_unpack() {
    set_status(str::kEphemUpdating);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // The directory check lets an already existing folder pass.
    if (ec || !fs::is_directory(folder_, ec)) return fail(str::kEphemCannotStore);
    if (const int m = unpack_cabinet(env_.archive, folder_, &unpacked_); m != 0) return fail(m);
    // Starts the wait that run_finish measures against unpack_wait.
    unpacked_at_ = env_.clock();
    go_to(EphemerisStep::Finish);
}

void EphemerisUpdate::run_finish() {
    std::error_code ec;
    const auto unpacked = [&](const std::string& name) {
        // Names compared ignoring case, as a device's FAT volume does.
        return std::any_of(unpacked_.begin(), unpacked_.end(),
                           [&](const std::string& u) { return base::iequals(u, name); });
    };
    // Until the data file is among the written names and exists, each tick returns while still
    // busy. It fails only once unpack_wait has passed: with 7000 ms and 500 ms ticks, that is
    // about 14 ticks.
    if (!unpacked(file_.filename().string()) || !fs::exists(file_, ec)) {
        if (env_.clock() - unpacked_at_ >= env_.unpack_wait) fail(str::kEphemCannotUpdate);
        return;
    }
    const fs::path meta = folder_ / strings::text(str::kEphemMetaFile);
    // The meta file must come from this archive too.
    if (!stamp_file_times(file_) || !unpacked(meta.filename().string()) ||
        !fs::is_regular_file(meta, ec) || !stamp_file_times(meta))
        return fail(str::kEphemCannotUpdate);
    set_status(str::kEphemDone);
    finished_ = true;
    busy_ = false;
}

}  // namespace orv::device
