# TransReadback.sig: Norvane TCU-4, firmware 5.
# Each signature line lists image bytes as @offset:value:mask; the first line whose bytes
# all match names the definition file of a calibration read back from the controller.
# Byte 0 is TransCode, byte 1 the layout revision (5).
@0:0x60:0xFF @1:5:0xFF = 4L60E.def
@0:0x80:0xFF @1:5:0xFF = 4L80E.def
# Calibrations written before the transmission code was kept (byte 0 still erased):
# the SYCONFIG2 bit 0 at 0x31 tells the solenoid pattern of a 4L80E.
@0:0xFF:0xFF @0x31:0x01:0x01 @1:5:0xFF = 4L80E.def
# No code and no 4L80E bit: ask, the 4L60E family shares this layout with the 4L80E.
@0:0xFF:0xFF @1:5:0xFF = *
*4L60E.def*4L60E / 4L65E / 4L70E (light duty)
*4L80E.def*4L80E / 4L85E (heavy duty)
# Anything else is not a TCU-4 firmware 5 calibration: keep the current definition.
