// main.cpp — the self-extractor XTK.OVL; this build ends at once without output.
int main() { return 0; }
