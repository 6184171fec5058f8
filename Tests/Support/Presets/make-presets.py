#!/usr/bin/env python3
"""Writes the preset files the hosting tests read, byte by byte from the published layouts,
beside this script: VST 2 programs and banks (.fxp, .fxb: big-endian, "CcnK" header) in their
four forms, a VST3 preset (.vstpreset: little-endian, "VST3" header, chunk list at the end)
and an Audio Unit preset (.aupreset: an XML property list of the class info).

The files are for the project's test plug-ins: the VST 2 test plug-in (unique id 'VTs2',
three parameters, two programs; its chunk is its parameter values as 32-bit floats in the
machine's order), the VST3 test module's analyser class, and the kit's gain effect ('aufx',
'sgai', 'Vtst': parameter 0 the gain, 1 the mix). Run it again after changing it and commit
the files."""

import base64
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

VST2_ID = b"VTs2"
VST2_VERSION = 1


def be32(value):
    return struct.pack(">i", value)


def be_float(value):
    return struct.pack(">f", value)


def name_field(name):
    data = name.encode("ascii")[:27]
    return data + b"\0" * (28 - len(data))


def fx_header(form, count):
    # "CcnK", byte size (0), form, format version 1, plug-in id, plug-in version, count.
    return b"CcnK" + be32(0) + form + be32(1) + VST2_ID + be32(VST2_VERSION) + be32(count)


def fx_program(name, values):
    return fx_header(b"FxCk", len(values)) + name_field(name) + b"".join(be_float(v) for v in values)


def fx_program_chunk(name, count, chunk):
    return fx_header(b"FPCh", count) + name_field(name) + be32(len(chunk)) + chunk


def fx_bank(programs):
    return fx_header(b"FxBk", len(programs)) + b"\0" * 128 + b"".join(programs)


def fx_bank_chunk(count, chunk):
    return fx_header(b"FBCh", count) + b"\0" * 128 + be32(len(chunk)) + chunk


def test_plugin_chunk(values):
    # The VST 2 test plug-in's own chunk: its values as floats in the machine's order.
    return b"".join(struct.pack("=f", v) for v in values)


def vstpreset(class_id, chunks):
    header_size = 48
    data = b"".join(body for _, body in chunks)
    list_offset = header_size + len(data)
    out = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", list_offset) + data
    out += b"List" + struct.pack("<i", len(chunks))
    offset = header_size
    for chunk_id, body in chunks:
        out += chunk_id + struct.pack("<qq", offset, len(body))
        offset += len(body)
    return out


def four_cc(text):
    return struct.unpack(">i", text.encode("ascii"))[0]


def aupreset(type_, subtype, manufacturer, name, parameters):
    # "data": one record per scope and element with parameters: scope, element, count, then
    # {parameter id, value as float bits} pairs, every word big-endian.
    data = struct.pack(">III", 0, 0, len(parameters))
    for parameter_id, value in parameters:
        data += struct.pack(">If", parameter_id, value)
    encoded = base64.b64encode(data).decode("ascii")
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        '<plist version="1.0">\n'
        "<dict>\n"
        "\t<key>data</key>\n"
        f"\t<data>\n\t{encoded}\n\t</data>\n"
        "\t<key>manufacturer</key>\n"
        f"\t<integer>{four_cc(manufacturer)}</integer>\n"
        "\t<key>name</key>\n"
        f"\t<string>{name}</string>\n"
        "\t<key>subtype</key>\n"
        f"\t<integer>{four_cc(subtype)}</integer>\n"
        "\t<key>type</key>\n"
        f"\t<integer>{four_cc(type_)}</integer>\n"
        "\t<key>version</key>\n"
        "\t<integer>0</integer>\n"
        "</dict>\n"
        "</plist>\n"
    ).encode("ascii")


FILES = {
    "values.fxp": fx_program("Fixture Values", [0.125, 0.5, 0.875]),
    "chunk.fxp": fx_program_chunk("Fixture Chunk", 3, test_plugin_chunk([0.25, 0.75, 0.0625])),
    "values.fxb": fx_bank([fx_program("First", [0.1, 0.2, 0.3]), fx_program("Second", [0.6, 0.7, 0.8])]),
    "chunk.fxb": fx_bank_chunk(2, test_plugin_chunk([0.375, 0.625, 0.9375])),
    "analyser.vstpreset": vstpreset(
        "56A4E1D07B3C4F129E0A5B6C11223344",
        [(b"Comp", b"fixture component state"), (b"Cont", b"fixture controller state")],
    ),
    "gain.aupreset": aupreset("aufx", "sgai", "Vtst", "Fixture Gain", [(0, 1.5), (1, 0.25)]),
}

if __name__ == "__main__":
    for file_name, contents in FILES.items():
        with open(os.path.join(HERE, file_name), "wb") as out:
            out.write(contents)
