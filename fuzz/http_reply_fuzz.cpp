// The HTTP client's reading of a reply that arrived: the XML form ("RLReply" with status, body
// and error) and the plain form, for codes inside and outside 200 to 299.
#include "FuzzSupport.h"
#include "net/CurlRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    for (const bool plain : {false, true})
    {
        CurlRequest request("/fuzz", 30, GET, plain);
        request.resetReply();
        if (!request.appendReceived(reinterpret_cast<const char*>(bytes), size))
            return 0;
        request.handleReply(size % 2 == 0 ? 200 : 500);
        const RequestStatus status = request.status();
        fuzzSupport::require(status == OK || status == SERVER_STATUS_1 || status == SERVER_STATUS_3 ||
                                 status == BAD_REPLY || status == FAILED,
                             "a reply gets one of the reply statuses");
    }
    return 0;
}
