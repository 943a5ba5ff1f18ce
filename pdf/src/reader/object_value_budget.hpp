#pragma once
// The budget of values the PDF library may build for one document. The
// library builds every value of an object the first time it parses it, at a
// few hundred bytes a value, and keeps it; it cannot be told to build fewer.
// So each object is counted by our own tokenizer, on the bytes the library is
// about to parse, when it moves there to parse them: the reader's input
// source reports every position the library moves to, and an object whose
// "N G obj" header starts there (past blanks and comments) is charged once;
// the members of an object stream are charged when it moves to the stream's
// data. The library
// finds its objects wherever its cross-reference table (read, or rebuilt at
// any time) points, so no count made beforehand by other rules can stand in
// for this one.
//
// Past the budget, every further object the library would parse is refused
// by throwing ObjectValuesExceeded from the move: deliberately not a standard
// exception, so that it goes through the library's handlers to the reader.
// Used by files compiled as C++17 (see reader_library.hpp).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "inflated_object_streams.hpp"

namespace folioscope::detail {

// How the library decrypts a stream's stored bytes, given from outside so
// that this file stays free of the library.
class StreamDecryption {
public:
    enum class Outcome : std::uint8_t { NotEncrypted, Decrypted, Unknown };
    virtual ~StreamDecryption() = default;
    // The stored bytes of stream `number` `generation` as the library
    // decrypts them, into `out`. Unknown when this reader cannot decrypt them
    // as the library does (a crypt filter of the stream's own, a method it
    // does not know).
    virtual Outcome decrypt(std::uint32_t number, std::uint32_t generation, std::string_view stored,
                            bool own_crypt_filter, std::string& out) = 0;
};

struct ObjectValuesExceeded {
    std::uint64_t values = 0;
};

// The message of a document refused for its values.
std::string object_values_message(std::uint64_t values);

class ObjectValueBudget {
public:
    // Keeps the object streams it inflates in `inflated`, for their next
    // readers.
    ObjectValueBudget(std::string_view file, StreamDecryption& decryption, InflatedObjectStreams& inflated)
        : file_(file), decryption_(decryption), inflated_(inflated) {}

    // The library moves to `position` of the file: charges the object whose
    // header starts there, past blanks and comments, unless charged before.
    void on_move(std::uint64_t position);

    // While paused, moves to an object stream's data do not charge its
    // members: for a reader that decodes the stream to parse the members on
    // its own, so that the library builds none of them.
    void pause_members(bool paused) { members_paused_ = paused; }

    // Charges the values of an object the reader parsed from bytes it read
    // on its own and gives the library to build; throws as a move does
    // past the budget.
    void charge_given(std::uint64_t values) { add(values); }

    bool exceeded() const { return exceeded_; }
    std::uint64_t values() const { return values_; }

private:
    // An object stream: where its dictionary starts, and whether its members
    // are charged yet.
    enum class Charge : std::uint8_t { Pending, Admitted, Refused };
    struct ObjectStream {
        std::size_t dictionary = 0;
        std::uint32_t number = 0;  // the object number and generation its header gives
        std::uint32_t generation = 0;
        std::size_t data = 0;             // where its data starts
        std::size_t data_window_end = 0;  // the last place the library moves to on its way there
        Charge charge = Charge::Pending;
    };

    void charge_object(std::size_t header);
    ObjectStream* object_stream_at(std::size_t position);
    void charge_members(ObjectStream& stream);
    std::uint64_t object_stream_values(const ObjectStream& stream, std::uint64_t cap) const;
    bool may_name_first(const ObjectStream& stream) const;
    void add(std::uint64_t values);
    std::uint64_t remaining() const;

    std::string_view file_;
    StreamDecryption& decryption_;
    InflatedObjectStreams& inflated_;
    std::uint64_t values_ = 0;
    bool exceeded_ = false;
    // The header of every object counted, and whether it was admitted.
    std::unordered_map<std::size_t, bool> charged_;
    // Object streams by where their "stream" keyword ends: the library
    // moves to the data somewhere up to the window's end.
    std::map<std::size_t, ObjectStream> object_streams_;
    bool members_paused_ = false;
    // The last run of blanks and comments skipped: a move inside it finds the
    // same header, so a long run is walked once, not once per move.
    std::size_t run_start_ = 0;
    std::size_t run_end_ = 0;
    // The last place a move led to that starts no object header.
    std::size_t no_header_at_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace folioscope::detail
