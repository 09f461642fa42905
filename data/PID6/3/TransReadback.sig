# TransReadback.sig: Norvane TCU-6, firmware 3.
# Signature lines list image bytes as @offset:value:mask. Byte 0 is the transmission
# family (6), byte 1 the variant (1 rear-wheel drive), byte 2 the layout revision (3).
@0:0x06:0xFF @1:0x01:0xFF @2:3:0xFF = 6SpeedRWD.def
# A table that was never written reads back erased (0xFF): keep the current definition.
@0:0xFF:0xFF @1:0xFF:0xFF =
