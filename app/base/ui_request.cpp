// The one instance of the dialog hand-over values.
#include "app/base/ui_request.hpp"

namespace korvane {

UiRequest& uiRequest() {
    static UiRequest request;
    return request;
}

}  // namespace korvane
