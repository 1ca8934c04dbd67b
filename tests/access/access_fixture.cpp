/*
 * Gets a free local port from the system, then closes it so connections are refused.
 */
#include "access_fixture.h"

#include <QTcpServer>

namespace quillory::testing {

quint16 refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace quillory::testing
