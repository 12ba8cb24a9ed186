OK                 README.TXT
DAMAGED            DATA.BIN
OK                 EMPTY
OK                 SUB\NOTE.TXT
4 entries tested: 3 OK, 1 DAMAGED; the check value is a 4-byte XOR of the data, much weaker than a CRC
