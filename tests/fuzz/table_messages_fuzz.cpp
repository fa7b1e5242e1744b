// Fuzz target for the table's decoder of what pages send: any bytes either decode to one
// message that encodes back to exactly those bytes, within the bound, with every field in its
// range, or are refused. The same bytes read as a message of the table's never overrun, and what
// is read of them stays within the records' bounds.
#include <cstdlib>
#include <vector>

#include "platform/table/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto message = table::decodePageMessage(bytes)) {
        if (size > table::kMaxPageMessage) std::abort();
        if (table::encodePageMessage(*message) != std::vector<std::uint8_t>(data, data + size))
            std::abort();
        if (message->seat < 0 || message->seat > table::kWatch || message->modifiers < 0 ||
            message->modifiers > 15 || message->keyCode.size() > table::kMaxKeyCode ||
            message->keyName.size() > table::kMaxKeyName || message->mouseKind < 0 || message->mouseKind > 3 ||
            message->button < 0 || message->button > 2 || message->buttons < 0 || message->buttons > 7) {
            std::abort();
        }
        if (message->kind == table::PageMessage::Kind::Join) {
            for (char c : message->code) {
                if (!table::isCodeLetter(c)) std::abort();
            }
        }
    }
    if (const auto message = table::decodePageMessage(bytes);
        message && message->kind == table::PageMessage::Kind::Host) {
        if (!message->token || static_cast<int>(message->hostAction) > 3) std::abort();
    }
    table::PageView view;
    table::applyTableMessage(view, bytes);
    // Whatever was read stays within the records' bounds.
    for (const std::string& name : view.names) {
        if (name.size() > table::kMaxNameBytes) std::abort();
    }
    if (view.horseName.size() > table::kMaxNameBytes ||
        view.panelLink.size() > table::kMaxLinkBytes || view.qrWidth > table::kMaxQrWidth ||
        view.qr.size() != static_cast<std::size_t>(view.qrWidth * view.qrWidth)) {
        std::abort();
    }
    return 0;
}
