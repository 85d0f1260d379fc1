/*
 * Carries lines between TCP clients and AnswerGqrxLine. Accept hooks each new connection's
 * readyRead to Answer, which works through the buffered lines in order and writes the answers
 * back. The clients share one FState and one receiver, so a DSP stopped by one is stopped for the
 * others.
 */
#include "sim/GqrxServer.h"

#include <QTcpSocket>
#include <QVersionNumber>

#include "sim/GqrxResponder.h"
#include "sim/Receiver.h"

namespace sim {

// The version is read from FState because state has been moved from by then, so FState must stay
// declared before FOneClient. 2.17.6 gives true, 2.17.7 false.
GqrxServer::GqrxServer(Receiver& receiver, GqrxState state)
    : FReceiver(receiver),
      FState(std::move(state)),
      FOneClient(QVersionNumber::fromString(QString::fromLatin1(FState.version)) < QVersionNumber(2, 17, 7)) {
  connect(&FServer, &QTcpServer::newConnection, this, &GqrxServer::Accept);
}

bool GqrxServer::Listen(quint16 port, QString* error) {
  if (FServer.listen(QHostAddress::LocalHost, port)) return true;
  *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for Gqrx's remote control: %2")
               .arg(port)
               .arg(FServer.errorString());
  return false;
}

void GqrxServer::Accept() {
  while (QTcpSocket* client = FServer.nextPendingConnection()) {
    if (FOneClient)
      for (QTcpSocket* older : FClients) older->abort();
    FClients << client;
    connect(client, &QTcpSocket::readyRead, this, [this, client] { Answer(client); });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QObject::destroyed, this, [this, client] { FClients.removeOne(client); });
  }
}

void GqrxServer::Answer(QTcpSocket* client) {
  while (client->canReadLine() || client->bytesAvailable() > kMaxLine) {
    // The extra byte tells an overlong line: 1024 bytes, line end included, pass and 1025 do not.
    QByteArray line = client->readLine(kMaxLine + 1);
    if (line.size() > kMaxLine) {
      // Whatever is left of it up to its line end goes with it.
      while (!line.endsWith('\n') && client->bytesAvailable() > 0) line = client->readLine(kMaxLine + 1);
      client->write("RPRT 1\n");
      continue;
    }
    const GqrxAnswer answer = AnswerGqrxLine(line.trimmed(), FReceiver.State(), FState, [this] { return FReceiver.TakeLevel(); });
    if (answer.close) {
      // Answers already written still go out before the socket closes; lines after the q are not
      // read.
      client->disconnectFromHost();
      return;
    }
    client->write(answer.text);
  }
}

}  // namespace sim
