OK                 README.TXT
OK                 SUB\NOTE.TXT
2 entries tested: 2 OK; the check value is a 4-byte XOR of the data, much weaker than a CRC
