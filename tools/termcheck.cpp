// The terminal test card (being written).
int main() { return 0; }
