# TransReadback.sig: Transmission Simulator, firmware 1.
# Byte 0 is the simulator code 0xCD, byte 1 the layout revision 1.
@0:0xCD:0xFF @1:1:0xFF = TransSim.def
# A table that was never written reads back erased (0xFF): keep the current definition.
@0:0xFF:0xFF @1:0xFF:0xFF =
