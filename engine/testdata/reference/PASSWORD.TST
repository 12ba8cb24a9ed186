protected, intact  README.TXT
protected, intact  DATA.BIN
2 entries tested: 0 OK, 2 protected, intact; the check value is a 4-byte XOR of the data, much weaker than a CRC
