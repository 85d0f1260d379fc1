// nimbrel-sim: a stand-in for the receiver's control program.
int main() { return 0; }
