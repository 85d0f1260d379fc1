// A line server on 127.0.0.1 standing in for rigctld or Gqrx's remote
// control: every line it gets is recorded and answered with one reply.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

class LineServer : public QObject {
 public:
  explicit LineServer(QByteArray reply) : FReply(std::move(reply)) {
    FServer.listen(QHostAddress::LocalHost);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* peer = FServer.nextPendingConnection()) {
        FPeers << peer;
        connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
          while (peer->canReadLine()) {
            Lines << peer->readLine();
            peer->write(FReply);
          }
        });
      }
    });
  }
  quint16 Port() const { return FServer.serverPort(); }
  // What the next lines get; empty: no answer at all.
  void SetReply(QByteArray reply) { FReply = std::move(reply); }
  // The listener and every connection closed.
  void Close() {
    FServer.close();
    for (QTcpSocket* peer : FPeers) peer->abort();
  }
  QList<QByteArray> Lines;

 private:
  QTcpServer FServer;
  QList<QTcpSocket*> FPeers;
  QByteArray FReply;
};

}  // namespace testing
