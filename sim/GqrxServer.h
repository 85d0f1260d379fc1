// The stand-in's Gqrx remote control: a TCP server on 127.0.0.1 that answers
// each client's lines from the receiver, as Gqrx does on its port 7356. As a
// Gqrx before 2.17.7 does, one of such a version serves one client at a
// time: a new connect drops the older client.
#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>

#include "sim/GqrxResponder.h"

namespace sim {

class Receiver;

class GqrxServer : public QObject {
 public:
  // A client line longer than this is not a command; it is answered as one
  // that is not known, and dropped.
  static constexpr int kMaxLine = 1024;

  GqrxServer(Receiver& receiver, GqrxState state);
  // False, and error says why, when the port cannot be listened on.
  bool Listen(quint16 port, QString* error);

 private:
  void Accept();
  void Answer(QTcpSocket* client);

  Receiver& FReceiver;
  GqrxState FState;
  bool FOneClient;
  QTcpServer FServer;
  QList<QTcpSocket*> FClients;
};

}  // namespace sim
