// The files behind a settings store's path, looked at from their bytes alone, before SQLite opens
// anything: the real file behind any links, the header of the database in it, and the -wal, -shm
// and -journal files SQLite keeps beside it (beside the real file, where SQLite looks for them).
// Nothing here writes to, locks or creates a file, except make_store, which makes a new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pt::engine {

// "PAWT" in the database header: the game made this file.
inline constexpr std::uint32_t store_application_id = 0x50415754;

// One of the files SQLite keeps beside a database.
struct Companion {
    std::string path;
    bool present = false;
    bool regular = true;  // a plain file (not a folder, FIFO, device, socket or link)
    std::string kind;     // what it is when not regular: "a folder", "a FIFO", ...
};

struct StoreFiles {
    enum class Main {
        nothing,      // no file at the path
        empty,        // an empty file
        sqlite,       // an SQLite database whose header reads as one
        damaged,      // it begins as an SQLite database, but the rest of its header does not
        directory,    // a folder
        special,      // a FIFO, device or socket
        other,        // a file that is not an SQLite database
        unreachable,  // the path cannot be looked at (why says what stopped it)
    };
    Main main = Main::nothing;
    std::string path;       // as given
    std::string real_path;  // the file behind any links; SQLite's companions are beside it
    std::string why;
    std::uint32_t application_id = 0;  // from the database file's header
    Companion wal, shm, journal;

    bool has_companions() const { return wal.present || shm.present || journal.present; }
    // The first companion that is not a plain file, if any.
    const Companion* odd_companion() const;
};

StoreFiles look_at(const std::string& path);

// The database's bytes as SQLite would read them (its file with the committed pages of a -wal laid
// over them), in rollback mode so that SQLite can read them from memory. A copy taken while another
// process writes is taken again, for up to `wait_seconds`. Without a value, `why` says what failed.
std::optional<std::vector<unsigned char>> read_database(const StoreFiles& files,
                                                        double wait_seconds, std::string& why);

// The application id in a database image's header (0 when it has none).
std::uint32_t application_id_of(const std::vector<unsigned char>& image);

// Makes a new store at `real_path` holding `image`, so that it appears whole or not at all: it is
// written beside under a name of its own and then linked into place. A store made by another
// process in the meantime is left as it is.
enum class Made { made, already_there, failed };
Made make_store(const std::string& real_path, const std::vector<unsigned char>& image,
                std::string& why);

// Whether the disk that holds `folder` (or would, once made) has `bytes` free; true when that
// cannot be told.
bool has_room(const std::string& folder, std::uintmax_t bytes);

// A reason for a failed write in a player's words: "disk full" rather than "No space left on
// device", "read-only file system", ...
std::string describe_errno(int error_number);

}  // namespace pt::engine
