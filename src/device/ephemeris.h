// Updating the GPS ephemeris (orbit prediction) data of a navigation device
// that shows up as a drive: find the device and its GPS chip, download the
// current data as a cabinet archive, unpack it into the device's "ephem"
// folder and stamp the new files with the current time.
//
// EphemerisUpdate is the state machine behind the update dialog. The dialog
// calls tick() from a timer (every 500 ms) while the update is busy; each
// tick runs one step. The download blocks inside its tick but reports every
// piece it receives, and the caller's answer can stop it (Esc).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/drives.h"

namespace orv::device {

enum class EphemerisChip { GlobalLocate = 0, SirfStar = 1 };

// The chip's data file in the "ephem" folder: "lto.dat" or "packedephemeris.ee".
const std::string& ephemeris_data_file(EphemerisChip chip);
// The folder on a volume that holds the data: root / "ephem".
std::filesystem::path ephemeris_folder(const std::filesystem::path& root);
// The download address of the chip's data on `host` ("http://name[:port]",
// a trailing "/" allowed): the host, "/download/Ephemeris.cab" and the
// chip's query.
std::string ephemeris_url(std::string_view host, EphemerisChip chip);

// What detection found on a volume.
struct EphemerisTarget {
    std::size_t volume = 0;  // its index in the list searched
    EphemerisChip chip = EphemerisChip::GlobalLocate;
    std::filesystem::path folder;  // the "ephem" folder
    std::filesystem::path file;    // the chip's data file in it
};
// The device among the volumes: the last removable volume whose "ephem"
// folder holds a data file; "lto.dat" (Global Locate) wins over
// "packedephemeris.ee" (SiRF Star) on one volume.
std::optional<EphemerisTarget> detect_ephemeris(const std::vector<Volume>& volumes);

// Unpacks every file of a cabinet archive into `folder` (which must exist),
// each under its own name without the folders the archive may name, with
// the modification time the archive records; existing files of those names
// are replaced. All or nothing: the files are written under temporary names
// and renamed once every one came out whole. Names that would leave the
// folder ("..", empty) are skipped. Returns 0, or the message id:
// kEphemCannotUpdate when the archive cannot be read, kEphemCannotStore
// when a file cannot be written. `written` receives the names written.
int unpack_cabinet(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   std::vector<std::string>* written = nullptr);

// Sets the access and modification times of a file to now; false when the
// file cannot be opened.
bool stamp_file_times(const std::filesystem::path& file);

enum class EphemerisStep { Detect = 0, Manual = 1, Download = 2, Unpack = 3, Finish = 4 };

// What the update needs from its surroundings.
struct EphemerisEnv {
    std::string host;                 // where the data is downloaded from
    std::string user_agent;           // the program's full title
    std::filesystem::path archive;    // the temporary archive (temp folder / "Ephemeris.cab")
    // The volumes in the system's order, asked again at every detection.
    std::function<std::vector<Volume>()> volumes;
    // Called before the download starts (0) and after every piece received
    // with the bytes so far; false stops the download (Esc).
    std::function<bool(std::uint64_t received)> downloading;
    // The clock the wait for the unpacked file is measured with.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    // How long the unpacked data file is waited for.
    std::chrono::milliseconds unpack_wait{7000};
};

class EphemerisUpdate {
  public:
    explicit EphemerisUpdate(EphemerisEnv env);

    // Opening the dialog: busy in the detection step.
    void detect();
    // Save: busy in the manual step with the chip and folder the user chose.
    void save(EphemerisChip chip, std::filesystem::path folder);
    // Retry: the failed step runs again (a failed finish unpacks again).
    void retry();
    // Runs the current step once; nothing when idle.
    void tick();
    // Close: the temporary archive goes.
    void close();

    bool busy() const { return busy_; }
    bool failed() const { return failed_; }
    bool finished() const { return finished_; }
    // Esc stopped the download: the dialog closes without a message.
    bool cancelled() const { return cancelled_; }
    EphemerisStep step() const { return step_; }

    // The status line: a string id and its argument (bytes for 14272, the
    // archive's path for 14221; empty otherwise).
    int status_id() const { return status_id_; }
    const std::string& status_arg() const { return status_arg_; }

    // Detection's or the user's choice.
    EphemerisChip chip() const { return chip_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; }
    // The volume detection chose, an index into the list it searched.
    std::optional<std::size_t> detected_volume() const { return detected_volume_; }
    // The bytes the last download received.
    std::uint64_t received() const { return received_; }
    // The surroundings, to be changed between steps.
    EphemerisEnv& env() { return env_; }

  private:
    void run_detect();
    void run_download();
    void run_unpack();
    void run_finish();
    void go_to(EphemerisStep step);
    void fail(int message, std::string arg = {});
    void set_status(int message, std::string arg = {});

    EphemerisEnv env_;
    EphemerisStep step_ = EphemerisStep::Detect;
    bool busy_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    int status_id_ = 0;
    std::string status_arg_;
    EphemerisChip chip_ = EphemerisChip::GlobalLocate;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::optional<std::size_t> detected_volume_;
    std::uint64_t received_ = 0;
    std::chrono::steady_clock::time_point unpacked_at_{};
    std::vector<std::string> unpacked_;  // the names the last unpack wrote
};

}  // namespace orv::device
