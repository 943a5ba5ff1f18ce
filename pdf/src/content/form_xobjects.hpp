#pragma once
// Form XObjects: reusable content that a page (or another form) paints with
// "Do". The page's content interpreter walks a form's content as it walks
// the page's, so its text, paths and marked content become the page's at
// the place where the form is painted. Each form is set up (content
// decoded, fonts read) once per extraction run however often it is painted,
// and the forms of one page share a work budget (drawn from the document's),
// so a form painted a million times cannot make a page, or a document of
// many such pages, run away; a form is never painted from inside its own
// painting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/limits.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "content/content_operations.hpp"
#include "content/font_tables.hpp"
#include "content/matrix.hpp"
#include "content/page_records.hpp"
#include "content/record_budget.hpp"
#include "content/shown_strings.hpp"
#include "fonts/font_decoders.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// An XObject resource: an image, or a form with its object id.
struct XObjectKind {
    enum class Kind : std::uint8_t { Image, Form };
    Kind kind = Kind::Image;
    ObjectId form;
};

// Resource name (lossy UTF-8) to kind.
using XObjectMap = std::unordered_map<std::string, XObjectKind>;

// Adds the XObjects of one resource dictionary: entries that are indirect
// references to streams whose Subtype is Form or Image.
void collect_xobjects(const Document& document, const Object& resources, XObjectMap& map);

// Adds the XObjects of a list of (name, value) entries, as `collect_xobjects`.
void collect_xobject_entries(const std::vector<std::pair<std::string, Object>>& entries, XObjectMap& map);

// Everything the interpreter reads of one form, set up once.
struct FormSetup {
    ContentOperations operations;
    FontTables fonts;
    XObjectMap xobjects;
    Matrix matrix;
};

// The set-ups of the forms met so far, by object id (none: the form is
// missing, not a stream or its content cannot be decoded). One cache serves
// one document and one thread; results never depend on what it holds. What
// it keeps across pages (the content and its operations) is capped: a page
// that starts with more starts with an empty cache. Within a page set-ups stay where they are, so
// the page's decoding cache may key on their fonts' decoders.
class FormCache {
public:
    // A form's fonts are read through `fonts`, the cache of the pages' fonts.
    std::shared_ptr<const FormSetup> setup(const Document& document, ObjectId form, const FontDecoderTable& table,
                                           const BcmapsDir& bcmaps, FontCache& fonts);
    // Called before each page.
    void start_page();
    // The form operations the document's pages may still walk, and the
    // charge of those one page walked.
    std::uint64_t work_left() const { return work_left_; }
    void spend_work(std::uint64_t operations);

private:
    std::unordered_map<ObjectId, std::shared_ptr<const FormSetup>, ObjectIdHash> setups_;
    std::size_t held_bytes_ = 0;
    std::uint64_t work_left_ = quorvane::limits::pdf_document_form_operations;
};

// The most bytes of form set-ups (content and its operations) one cache keeps.
inline constexpr std::size_t form_cache_bytes = 256U << 20;

// The most operations that the forms painted on one page may walk together,
// nested forms included; each painting counts at least one. A page gets no
// more than the document has left.
inline constexpr std::size_t form_operations_per_page = 2'000'000;
// The deepest nesting of forms below the one a page paints.
inline constexpr std::uint8_t form_depth_limit = 5;

// What the content streams of one page share while they are interpreted.
struct FormContext {
    const Document& document;
    const FontDecoderTable& table;
    const BcmapsDir& bcmaps;
    DecodingCache& cache;
    FormCache& forms;
    FontCache& fonts;
    std::uint32_t page = 0;
    std::size_t work_left = form_operations_per_page;
    std::vector<ObjectId> painting;  // the forms being painted, outermost first
    RecordBudget* budget = nullptr;  // the document's record budget, if counted
    bool records_spent = false;      // a run of the page spent the record budget
};

}  // namespace folioscope
