#pragma once
// The previews of both conversions: the conversion as the user set it up (the marks, the
// chosen grades, the prefix and the text options) runs on a scratch copy of the client, and
// the lines say what it would change. The same code as the run; nothing of the suite is
// written.

#include <string>
#include <vector>

#include "app/care_overview.h"
#include "billing/billing_conversion.h"
#include "billing/service_type_list.h"
#include "core/result.h"
#include "data/session.h"

namespace kelmora::app {

struct PreviewPlace {
    data::Session& session;  // the session of the client's tables
    std::string clientDir;
    std::string client;
    std::string keyDate;
    std::string today;
};

// The lines of a preview: the heading, what the run does in words (preview_words.h), the
// records it changes per table; with `detail` also the record-by-record appendix.

// The care-level conversion with the marks and grades of `overview` (as loaded and changed).
Result<std::vector<std::string>> previewCareConversion(const PreviewPlace& place,
                                                       const data::MemTable& overview,
                                                       bool detail = false);

// The billing conversion of the service types marked in `list`, with `options`.
Result<std::vector<std::string>> previewBillingConversion(const PreviewPlace& place,
                                                          const billing::ServiceTypeList& list,
                                                          const billing::BillingOptions& options,
                                                          bool detail = false);

}  // namespace kelmora::app
