// korvel-machine: creates and inspects machine directories and their drive images.
int main() { return 0; }
