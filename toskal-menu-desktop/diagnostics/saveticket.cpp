#include "saveticket.h"

QString SaveTicket::withdrawnReason()
{
    return QStringLiteral("Toskal quit before the archive was complete");
}

bool SaveTicket::beginPlacing()
{
    int expected = Open;
    return state.compare_exchange_strong(expected, Placing);
}

bool SaveTicket::withdraw()
{
    int expected = Open;
    return state.compare_exchange_strong(expected, Withdrawn) || expected == Withdrawn;
}
